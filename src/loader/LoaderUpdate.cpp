/*
 * Prepares the loader's folder before the main program starts: missing libraries are fetched, the
 * main program is brought to the service's version, and the adverts archive is fetched once. The
 * program is swapped through a backup file in a fixed order: move aside, download, then either
 * record the version and delete the backup, or put the backup back. Because the backup exists only
 * between those steps, RecoverInterruptedUpdate can take a leftover one as proof of a cut-short
 * run. WaitMs pumps window events on the runtime's clock, so the status label stays painted during
 * pauses.
 */
#include "loader/LoaderUpdate.h"

#include "base/Clock.h"
#include "base/FileStore.h"
#include "base/IniFiles.h"
#include "base/Log.h"
#include "base/Numbers.h"
#include "loader/LoaderService.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>

namespace quillon {
namespace fs = std::filesystem;

namespace {

// Any error, such as a denied permission, counts as "not there" instead of throwing.
bool Exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool Move(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    // Replaces an existing file at `to`; on failure the reason is logged and false comes back.
    fs::rename(from, to, ec);
    if (ec)
        LogLine("cannot move " + from.string() + " to " + to.string() + ": " + ec.message());
    return !ec;
}

// A settings value is one line: a reply that runs on past a line break keeps its first line, as
// the settings file would give it back anyway.
std::string_view FirstLine(std::string_view text)
{
    // With no line break, find gives npos and substr keeps the whole text; "2.1\r\nx" gives "2.1".
    return text.substr(0, text.find_first_of("\r\n"));
}

std::string FormatNumber(double value)
{
    char buffer[64];
    // Shortest round-trip form, independent of locale: 1024.0 gives "1024", 1.5 gives "1.5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

void LoaderContext::Status(std::string_view text) const
{
    if (showStatus)
        showStatus(text);
}

void WaitMs(const Runtime& runtime, int ms)
{
    // Falls back to the default clock when the runtime carries none.
    Clock& clock = runtime.clock ? *runtime.clock : DefaultClock();
    const std::int64_t start = clock.TickMs();
    for (;;) {
        // The time left is measured from the start each round, so time spent in Pump counts
        // against `ms`; `ms` of 0 or less returns at once without pumping.
        const std::int64_t left = ms - (clock.TickMs() - start);
        if (left <= 0)
            return;
        runtime.Pump();
        // At most 20 ms per sleep, so window events run again at least that often.
        clock.SleepMs(static_cast<int>(std::min<std::int64_t>(left, 20)));
    }
}

double VersionValue(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ')
        ++begin;
    std::size_t end = begin;
    bool digits = false;
    bool point = false;
    // The scan stops at a second point or any other character: "1.2.3" reads "1.2", "-1" and "."
    // give 0; only blanks, not tabs, are skipped before the number.
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return 0;
    const std::string number(text.substr(begin, end - begin));
    return std::strtod(number.c_str(), nullptr);
}

bool UpdateDue(std::string_view local, std::string_view remote)
{
    const double localValue = VersionValue(local);
    const double remoteValue = VersionValue(remote);
    // "1.5" against "1.50" is not due; a remote "" (the request timed out) gives 0 and is never
    // due.
    return localValue > 0 && remoteValue > 0 && remoteValue != localValue;
}

bool BackupOldClient(const fs::path& folder)
{
    const fs::path program = folder / std::string(kProgramFile);
    // Exists first, so a missing program gives false without a log line.
    return Exists(program) && Move(program, folder / BackupFileName());
}

bool RestoreOldClient(const fs::path& folder)
{
    const fs::path backup = folder / BackupFileName();
    return Exists(backup) && Move(backup, folder / std::string(kProgramFile));
}

void RemoveClientBackup(const fs::path& folder)
{
    std::error_code ec;
    fs::remove(folder / BackupFileName(), ec);
}

bool RecoverInterruptedUpdate(const fs::path& folder)
{
    if (!Exists(folder / BackupFileName()))
        return false;
    LogLine("an update was cut short: restoring the program from its backup");
    // Whatever lies under the program's name is overwritten by the move.
    return RestoreOldClient(folder);
}

void CheckLibraries(const LoaderContext& context, std::span<const LibraryFile> libraries)
{
    for (const LibraryFile& library : libraries) {
        if (ExistsNoCase(context.folder, library.name))
            continue;
        context.Status(kUpdatingDependencies);
        // Pumps events for half a second with the status shown before the download blocks.
        WaitMs(context.runtime, 500);
        InstallDownload(FetchFile(context.runtime, context.serviceHost, library.row),
            context.folder / std::string(library.name), library.format);
    }
}

UpdateResult CheckForUpdate(const LoaderContext& context)
{
    const fs::path controlIni = context.ControlIni();
    EstablishSettingsFile(controlIni, "cVersion", "1");
    const std::string local = ReadCVersion(controlIni);
    // A cVersion of "0", or text with no leading number, turns updating off before any request is
    // made.
    if (VersionValue(local) <= 0)
        return UpdateResult::Off;
    const std::string remote = GetRemoteVersion(context.runtime, context.serviceHost);
    if (!UpdateDue(local, remote))
        return UpdateResult::Current;

    context.Status(kUpdatingSoftware);
    WaitMs(context.runtime, 500);
    // Nothing is downloaded unless the old program is aside, so a failed download always has a
    // backup to restore.
    if (!BackupOldClient(context.folder))
        return UpdateResult::NoBackup;
    if (GetUpdatedClient(context.runtime, context.serviceHost, context.Program())) {
        // The version is recorded only after a successful download, so a failed run retries at the
        // next start.
        WriteCVersion(controlIni, FirstLine(remote));
        RemoveClientBackup(context.folder);
        return UpdateResult::Updated;
    }
    // If this move fails, the backup stays and RecoverInterruptedUpdate tries again at the next
    // start.
    RestoreOldClient(context.folder);
    context.Status(kUpdatingFailed);
    WaitMs(context.runtime, 500);
    return UpdateResult::Failed;
}

void CheckAddForUpdate(const LoaderContext& context)
{
    const fs::path controlIni = context.ControlIni();
    // Any non-empty Adds value stops here; the size is written before the archive is fetched, so a
    // failed fetch is not retried.
    if (!ReadAddsSize(controlIni).empty())
        return;
    WriteAddsSize(controlIni, FormatNumber(Val(AddsSize(context.runtime, context.serviceHost))));
    GetAdds(context.runtime, context.serviceHost, context.folder / "Adds.zip");
}

} // namespace quillon
