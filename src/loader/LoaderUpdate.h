#pragma once
// What the loader does to its folder before it starts Quillon: fetches missing libraries, brings
// the main program to the service's version (with a backup that comes back when the update
// fails) and fetches the adverts archive once.
#include "base/Runtime.h"
#include "loader/LoaderFiles.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::string_view kUpdatingDependencies = "Updating Depdencies";
inline constexpr std::string_view kUpdatingSoftware = "Updating Software, Please Wait";
inline constexpr std::string_view kUpdatingFailed = "Updating Failed, Will Retry Next Time";

// What the update steps need: the loader's folder (also Quillon's), the service, the runtime
// and the status label.
struct LoaderContext {
    std::filesystem::path folder;
    std::string serviceHost;
    Runtime runtime;
    // Replaces the status text and repaints the window before the work that follows.
    std::function<void(std::string_view)> showStatus;

    std::filesystem::path ControlIni() const { return folder / "Control.ini"; }
    std::filesystem::path Program() const { return folder / std::string(kProgramFile); }
    std::filesystem::path Backup() const { return folder / BackupFileName(); }
    void Status(std::string_view text) const;
};

// Waits `ms` on the runtime's clock, letting window events run meanwhile.
void WaitMs(const Runtime& runtime, int ms);

// The numeric value of a version text: the leading decimal number (blanks before it skipped, one
// decimal point allowed, the rest ignored); 0 when the text does not start with one.
// "1.50" -> 1.5, " 2 beta" -> 2, "v2" -> 0, "" -> 0.
double VersionValue(std::string_view text);

// True when a program of `remote` version is to replace one of `local` version: both numbers
// above 0 and different (an older remote version counts too).
bool UpdateDue(std::string_view local, std::string_view remote);

// Moves the main program aside to its backup name (replacing an earlier backup). False when
// there is no program or it could not be moved; the program then stays in place.
bool BackupOldClient(const std::filesystem::path& folder);
// Moves the backup back under the program's name. False when there is no backup or it could not
// be moved.
bool RestoreOldClient(const std::filesystem::path& folder);
// Deletes the backup when there is one; errors are ignored.
void RemoveClientBackup(const std::filesystem::path& folder);

// A backup left behind means an update was cut short (power cut, killed loader): whatever lies
// under the program's name then is not the version Control.ini names, so the backup comes back.
// True when one was restored.
bool RecoverInterruptedUpdate(const std::filesystem::path& folder);

// Fetches each library of the list that is missing from the folder, in the list's order; an
// existing one is never replaced. Results are not checked: a missing library is fetched again at
// the next start.
void CheckLibraries(const LoaderContext& context, std::span<const LibraryFile> libraries = PlatformLibraries());

enum class UpdateResult {
    Off, // cVersion 0 or not a number
    Current, // no remote version, or the same one
    NoBackup, // the program could not be moved aside: skipped
    Updated,
    Failed, // the download was refused; the backup is back
};

// Creates Control.ini with cVersion 1 when it is missing, compares cVersion with the service's
// version and replaces the main program when they differ.
UpdateResult CheckForUpdate(const LoaderContext& context);

// While the Adds key is empty: stores the service's adverts archive size and fetches the archive.
// With Adds set, no request is made.
void CheckAddForUpdate(const LoaderContext& context);

} // namespace quillon
