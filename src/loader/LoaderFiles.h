#pragma once
// The files the loader keeps in its folder, named as this platform names them, and the test that
// tells a downloaded program or library from anything else a server may send.
#include "service/Endpoints.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

#if defined(_WIN32)
inline constexpr std::string_view kProgramFile = "Quillon.exe";
#else
inline constexpr std::string_view kProgramFile = "Quillon";
#endif

// The backup of the main program while an update runs: its name followed by "_bak".
std::string BackupFileName(std::string_view programFile = kProgramFile);

enum class ExecutableFormat {
    Elf, // Linux programs and shared libraries
    Mz, // Windows programs and DLLs
};

// One library file the loader keeps beside the programs, the request that fetches it and the
// kind of file it must be.
struct LibraryFile {
    std::string_view name;
    Row row;
    ExecutableFormat format;
};

// The Windows build keeps the RAR and ZIP libraries and the support library, in this order.
inline constexpr std::array<LibraryFile, 3> kWindowsLibraries { {
    { "unrar.dll", Row::GetUnrar, ExecutableFormat::Mz },
    { "vbuzip10.dll", Row::GetUnzip, ExecutableFormat::Mz },
    { "Helper.dll", Row::GetHelper, ExecutableFormat::Mz },
} };

// This platform's list. On Linux the RAR and ZIP code is linked in (libarchive) and nothing
// calls the support library, so there is nothing to fetch.
std::span<const LibraryFile> PlatformLibraries();

#if defined(_WIN32)
inline constexpr ExecutableFormat kPlatformExecutable = ExecutableFormat::Mz;
#else
inline constexpr ExecutableFormat kPlatformExecutable = ExecutableFormat::Elf;
#endif

// A reply as it arrived: its bytes, whether the transfer ended without an error, and the length
// the server announced for it, when it announced one.
struct DownloadedFile {
    std::string bytes;
    bool completed = false;
    std::optional<std::size_t> announcedLength;
};

// Why a download may not replace an installed file; Accepted when it may.
enum class DownloadVerdict { Accepted, Failed, CutShort, Empty, NotAnExecutable };

// A download replaces the installed file only when it completed, has every byte the server
// announced, is not empty and starts as an executable of `format` does. An error page, a reply
// cut off mid-way and an empty reply are refused.
// A short reason for the log.
std::string_view VerdictText(DownloadVerdict verdict);

DownloadVerdict JudgeDownload(const DownloadedFile& download, ExecutableFormat format = kPlatformExecutable);

} // namespace quillon
