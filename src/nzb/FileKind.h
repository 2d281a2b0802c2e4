#pragma once
// The kind of a file inside a post, judged from its name: an index into the main window's image
// list (15 par2, 16 zip/7z, 17 archive and anything unknown, 18 sfv/srr, 28 bmp, 29 gif/jpeg,
// 31 lossless or aac audio, 33 nzb, 34 text, 35 doc/rtf, 36 mp3, 37 pdf, 38 chm, 39 djvu,
// 40 html, 41 mpg/avi/mov, 42 mkv/ts).
#include <string>
#include <string_view>

namespace quillon {

inline constexpr int kKindPar2 = 15;
inline constexpr int kKindZip = 16;
inline constexpr int kKindArchive = 17;
inline constexpr int kKindCheck = 18;
inline constexpr int kKindBmp = 28;
inline constexpr int kKindPicture = 29;
inline constexpr int kKindLossless = 31;
inline constexpr int kKindNzb = 33;
inline constexpr int kKindText = 34;
inline constexpr int kKindDocument = 35;
inline constexpr int kKindMp3 = 36;
inline constexpr int kKindPdf = 37;
inline constexpr int kKindChm = 38;
inline constexpr int kKindDjvu = 39;
inline constexpr int kKindHtml = 40;
inline constexpr int kKindVideo = 41;
inline constexpr int kKindMatroska = 42;

// The name as the kind tests see it: lower case, every "''" removed, "_" and "-" as blanks.
std::string NormaliseFileName(std::string_view name);

// The file-kind rule: 26 tests in a fixed order over the normalised name, the first that holds
// decides. The order matters: a ".r" volume number followed by more text is an archive even in
// a ".par2" name, a ".par2" anywhere beats the archive tests, and a bare ".rar" at the end of
// a name is an archive only through the default.
int get_fileview_icon(std::string_view fileName);

// The last non-empty match of "\.r\d+.+" in `text` (a ".r", digits, then the rest of the line),
// as the pattern helper would find it with global matching; "" when there is none.
std::string_view LastRarVolumeTail(std::string_view text);

} // namespace quillon
