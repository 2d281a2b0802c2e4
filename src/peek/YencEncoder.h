#pragma once
// A small yEnc encoder: builds the articles a news server would send, for tests and for the
// stand-in news server.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

struct YencPartInfo {
    std::string name;
    int part = 0; // 0: single-part form (no part keyword, no "=ypart" line)
    int total = 0; // 0: no total keyword
    std::uint64_t fileSize = 0; // size of the whole file; 0: the size of this data
    std::uint64_t begin = 1; // 1-based offset of this part in the file
    int lineLength = 128;
    std::optional<std::uint32_t> fileCrc = std::nullopt; // written as " crc32=" after pcrc32 in a multi-part trailer
};

// Header line(s), encoded lines of `lineLength` characters (one more when the last one is an
// escape) and trailer, every line ended by CR LF. NUL, LF, CR and "=" are always escaped, TAB and
// blank at the start or end of a line too. A "." at a line start is not escaped: NntpDotStuff
// protects it on the wire.
std::string YencEncodePart(std::string_view data, const YencPartInfo& info);

// Every line that starts with "." gets a second one, as an NNTP server sends a multi-line reply.
std::string NntpDotStuff(std::string_view text);

// A whole BODY reply: status line "222 0 <id>", the dot-stuffed text, the closing "." line.
std::string NntpBodyReply(std::string_view messageId, std::string_view text);

} // namespace quillon
