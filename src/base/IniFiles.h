#pragma once
// Settings files with the behaviour of Windows profile files: section and key names match
// without regard to letter case, a value reads back cut to 254 characters, a missing file or key
// reads "", and a write keeps every other line, comment and section as it was.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::string_view kApplicationSection = "APPLICATION";
inline constexpr std::size_t kMaxSettingLength = 254;
// A settings file larger than this is no settings file of ours: it reads as missing and is never
// rewritten.
inline constexpr std::uint64_t kMaxSettingsBytes = 1u << 20;

std::string ReadSetting(std::string_view section, std::string_view key, const std::filesystem::path& file);

// Writes or replaces the key, creating the file and the section when needed. The file is
// replaced as a whole (written beside and renamed). False when it could not be written.
bool WriteSetting(
    std::string_view section, std::string_view key, std::string_view value, const std::filesystem::path& file);

// The same two operations on the text of a settings file, for callers that hold it already.
std::string ReadSettingFromText(std::string_view text, std::string_view section, std::string_view key);
std::string WriteSettingToText(
    std::string_view text, std::string_view section, std::string_view key, std::string_view value);

// Per-key wrappers on section "APPLICATION".
std::string ReadTFilterState(const std::filesystem::path& controlIni);
void WriteTFilterState(const std::filesystem::path& controlIni, int state);
bool TFilterStateChecked(const std::filesystem::path& controlIni); // numeric value above 0
bool ReadEnableAdds(const std::filesystem::path& controlIni); // numeric value not 0
void WriteEnableAdds(const std::filesystem::path& controlIni, bool on);
std::string ReadNzbExternal(const std::filesystem::path& controlIni);
void WriteNzbExternal(const std::filesystem::path& controlIni, std::string_view program);
std::string ReadCVersion(const std::filesystem::path& controlIni);
void WriteCVersion(const std::filesystem::path& controlIni, std::string_view version);
std::string ReadAddsSize(const std::filesystem::path& controlIni);
void WriteAddsSize(const std::filesystem::path& controlIni, std::string_view size);

// Creates Control.ini with the single line "[APPLICATION]" when it does not exist, then writes
// `firstKey` = `firstValue` into it (EnableAdds=1 for Quillon, cVersion=1 for the loader).
// An existing file is left as it is.
void EstablishSettingsFile(
    const std::filesystem::path& controlIni, std::string_view firstKey, std::string_view firstValue);

} // namespace quillon
