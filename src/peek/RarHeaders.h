#pragma once
// Our own walk over the headers of a RAR archive (RAR 1.5-4.x and RAR5 block formats): file
// names, packed sizes and the encryption marks that libarchive does not report. It reads headers
// only and stops, keeping what it found, at the first header that is cut off or damaged.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

enum class RarFormat { None, Rar4, Rar5 };

struct RarFileHeader {
    std::string name; // UTF-8 where the archive says so; "\" between folders
    std::uint64_t packedSize = 0; // the data held in this volume
    bool encrypted = false;
    bool directory = false;
};

struct RarScan {
    RarFormat format = RarFormat::None;
    bool mainHeaderBroken = false; // no readable main header after the signature
    bool headersEncrypted = false; // nothing after the main header can be read without a password
    int commentState = 0; // 0 none, 1 present, 20 longer than the 16 KB comment buffer
    bool reachedEnd = false; // the end-of-archive header was read
    std::vector<RarFileHeader> files; // file headers in archive order; service headers left out
};

// Offset of the RAR signature within the first 128 KB (archives may follow a small prefix);
// npos when there is none.
std::size_t FindRarSignature(std::string_view bytes);

RarScan ScanRarHeaders(std::string_view bytes);

// The name of a RAR4 header with the Unicode flag: the ANSI name, a NUL, then the compact
// Unicode form. Returned as UTF-8; the ANSI part when there is no Unicode form.
std::string DecodeRar4UnicodeName(std::string_view field);

} // namespace quillon
