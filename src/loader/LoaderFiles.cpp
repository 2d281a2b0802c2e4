/*
 * Names the loader's files and judges whether a downloaded reply may be installed. JudgeDownload
 * tests in a fixed order: finished, length as announced, not empty, then the format's leading
 * bytes. The first failing test decides the verdict, which VerdictText turns into a phrase for the
 * log.
 */
#include "loader/LoaderFiles.h"

namespace quillon {

std::string BackupFileName(std::string_view programFile)
{
    return std::string(programFile) + "_bak";
}

std::span<const LibraryFile> PlatformLibraries()
{
#if defined(_WIN32)
    return kWindowsLibraries;
#else
    // Builds other than Windows get an empty list, so no library is fetched.
    return {};
#endif
}

std::string_view VerdictText(DownloadVerdict verdict)
{
    switch (verdict) {
    case DownloadVerdict::Accepted:
        return "accepted";
    case DownloadVerdict::Failed:
        return "the transfer failed";
    case DownloadVerdict::CutShort:
        return "fewer bytes than the server announced";
    case DownloadVerdict::Empty:
        return "empty reply";
    case DownloadVerdict::NotAnExecutable:
        return "not a program file";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

DownloadVerdict JudgeDownload(const DownloadedFile& download, ExecutableFormat format)
{
    if (!download.completed)
        return DownloadVerdict::Failed;
    // With no announced length this test is skipped. For example, 1000 bytes against an announced
    // 1200 is CutShort even when they start like a program.
    if (download.announcedLength && download.bytes.size() != *download.announcedLength)
        return DownloadVerdict::CutShort;
    if (download.bytes.empty())
        return DownloadVerdict::Empty;
    // The literal is split because the hex escape would otherwise also take in the "E" after 7f.
    // The length 4 keeps the view at exactly those four bytes.
    const std::string_view magic = format == ExecutableFormat::Elf ? std::string_view("\x7f"
                                                                                      "ELF",
                                       4)
                                                                   : "MZ";
    if (!download.bytes.starts_with(magic))
        return DownloadVerdict::NotAnExecutable;
    return DownloadVerdict::Accepted;
}

} // namespace quillon
