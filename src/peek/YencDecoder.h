#pragma once
// Our yEnc decoder: one part of a yEnc file, as the peek receives it.
#include <string>
#include <string_view>

namespace quillon {

struct YencDecoded {
    bool ok = false;
    std::string data; // the decoded bytes, one char per byte
    std::string error; // why it failed, for the log
};

// Decodes a block laid out as header line, optional "=ypart" line, encoded lines and "=yend"
// trailer. The header line is not interpreted (the peek rewrites it before it gets here). Escapes
// are undone, line breaks dropped and NNTP dot-stuffing undone (".." at a line start is "."). The
// trailer's pcrc32 is checked when present; without it its crc32 is checked when the block has no
// "=ypart" line (the single-part form, where crc32 covers exactly this data). A checksum mismatch
// or a missing trailer is a failure. Anything after the trailer line is ignored.
YencDecoded YencDecodePart(std::string_view block);

// The value after `keyword` (for example " pcrc32=") on `line` as up to 8 hex digits; false when
// the keyword is absent or no hex digit follows.
bool YencHexValue(std::string_view line, std::string_view keyword, unsigned& value);

} // namespace quillon
