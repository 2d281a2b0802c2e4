#pragma once
// Turns the body of one news article into the list of files of the RAR archive it starts: cuts
// the yEnc block out, makes it read as part 1, decodes it, checks for the RAR signature, writes
// the bytes to a temporary file and lists that file.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// No article of a RAR volume's first segment comes near this size.
inline constexpr std::size_t kMaxArticleBytes = std::size_t { 64 } << 20;

// The listing text of ListRarFile, "" when the article holds no yEnc block or no RAR data, or
// "Failed" on any error, an article larger than kMaxArticleBytes included. `tmpDir` is the
// program's temporary folder.
std::string DecodePeekArticle(std::string_view article, const std::filesystem::path& tmpDir);

// The text after the first "name=" on the block's first line, "" when that line has none.
std::string YencFileName(std::string_view block);

// True for names of RAR volumes: ".rar" anywhere, or ".r" and digits (".r00"), case ignored.
bool IsRarVolumeName(std::string_view name);

// The name itself when it is a plain file name that stays inside the temporary folder; "" for a
// name with folders, "." or "..", control characters or more than 255 bytes.
std::string PlainTempName(std::string_view name);

// Decodes the block and, when its data starts a RAR archive, lists it from a temporary file named
// `name` in `tmpDir` (deleted afterwards). "" without the RAR signature, "Failed" on errors.
std::string DecodeRarSegment(std::string_view name, std::string_view block, const std::filesystem::path& tmpDir);

// The header and trailer rewritten so that the block reads as part 1: " total=" and its value
// removed, the value of the header's last keyword before " line=" and of the trailer's last
// keyword before the checksum replaced by 1. Nothing when a piece to rewrite holds no "=" or the
// block has no " line=".
std::optional<std::string> PrepareYencBlock(std::string_view block);

// PrepareYencBlock, then our decoder; nothing when either fails.
std::optional<std::string> PrepareAndDecode(std::string_view block);

} // namespace quillon
