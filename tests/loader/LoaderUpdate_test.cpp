#include "LoaderFixture.h"
#include "loader/LoaderFiles.h"
#include "loader/LoaderService.h"
#include "loader/LoaderUpdate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace quillon {
namespace {
namespace fs = std::filesystem;
using test::kUpdatePath;
using test::kVersionPath;
using test::LoaderFixture;

// VersionValue reads the longest leading decimal after leading spaces. For "1.2.3" it stops at the
// second dot, giving 1.2, and ".5" reads 0.5. A sign or letter first, as in "-3" or "v2", gives 0.
TEST(VersionValue, ReadsTheLeadingDecimalNumber)
{
    const std::pair<const char*, double> cases[] = {
        { "1", 1 },
        { "1.5", 1.5 },
        { "1.50", 1.5 },
        { "  2 beta", 2 },
        { "2.10 (beta)", 2.1 },
        { "1.2.3", 1.2 },
        { "0", 0 },
        { "", 0 },
        { "abc", 0 },
        { "v2", 0 },
        { "-3", 0 },
        { ".5", 0.5 },
        { "2\r\n", 2 },
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(VersionValue(text), value) << "[" << text << "]";
}

// An update is due when both values are above zero and differ as numbers. "1.5" and "1.50" are
// both 1.5, so no update is due. "2" to "1" is due, so a lower served version installs too. An
// empty or non-numeric text reads 0 and blocks the update.
TEST(VersionValue, UpdateIsDueOnlyForTwoDifferentNumbersAboveZero)
{
    struct Case {
        const char* local;
        const char* remote;
        bool due;
    };
    const Case cases[] = {
        { "1", "2", true },
        { "2", "1", true },
        { "1.5", "1.50", false },
        { "1.5", "1.5", false },
        { "1", "", false },
        { "1", "error", false },
        { "0", "2", false },
        { "abc", "2", false },
        { "1", "1.0001", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateDue(c.local, c.remote), c.due) << c.local << " -> " << c.remote;
}

TEST(JudgeDownload, OnlyACompleteExecutableOfTheRightKindIsAccepted)
{
    // The literal is split so that \x7f does not take the E as another hex digit; the explicit
    // length 4 keeps exactly those four bytes.
    const std::string elf = std::string("\x7f"
                                        "ELF",
                                4)
        + "rest of the program";
    struct Case {
        const char* what;
        DownloadedFile download;
        ExecutableFormat format;
        DownloadVerdict verdict;
    };
    // Per these cases, a broken transfer is Failed even with the whole body. A body shorter than
    // the announced length is CutShort. With no announced length, the length check is skipped. An
    // empty body is Empty. Otherwise the leading bytes must match the expected format, so MZ and
    // ELF are each refused on the other's platform.
    const Case cases[] = {
        { "whole program", { elf, true, elf.size() }, ExecutableFormat::Elf, DownloadVerdict::Accepted },
        { "no length announced", { elf, true, std::nullopt }, ExecutableFormat::Elf, DownloadVerdict::Accepted },
        { "windows program", { "MZ\x90", true, 3 }, ExecutableFormat::Mz, DownloadVerdict::Accepted },
        { "cut short", { elf.substr(0, 10), true, elf.size() }, ExecutableFormat::Elf, DownloadVerdict::CutShort },
        { "transfer broke", { elf, false, elf.size() }, ExecutableFormat::Elf, DownloadVerdict::Failed },
        { "empty", { "", true, 0 }, ExecutableFormat::Elf, DownloadVerdict::Empty },
        { "error page", { "<html>404 Not Found</html>", true, 26 }, ExecutableFormat::Elf,
            DownloadVerdict::NotAnExecutable },
        { "other platform", { "MZ\x90", true, 3 }, ExecutableFormat::Elf, DownloadVerdict::NotAnExecutable },
        { "ELF for windows", { elf, true, elf.size() }, ExecutableFormat::Mz, DownloadVerdict::NotAnExecutable },
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeDownload(c.download, c.format), c.verdict) << c.what;
}

TEST(LoaderFiles, PlatformNamesAndLibraries)
{
    // The name given gets "_bak" appended; without an argument, the platform's program file is
    // used.
    EXPECT_EQ(BackupFileName("Quillon.exe"), "Quillon.exe_bak");
    ASSERT_EQ(kWindowsLibraries.size(), 3u);
    EXPECT_EQ(kWindowsLibraries[0].name, "unrar.dll");
    EXPECT_EQ(kWindowsLibraries[1].name, "vbuzip10.dll");
    EXPECT_EQ(kWindowsLibraries[2].name, "Helper.dll");
#if !defined(_WIN32)
    EXPECT_EQ(kProgramFile, "Quillon");
    EXPECT_EQ(BackupFileName(), "Quillon_bak");
    EXPECT_TRUE(PlatformLibraries().empty());
#endif
}

using CheckForUpdateTest = LoaderFixture;

// With no Control.ini, CheckForUpdate creates one beginning with the "[APPLICATION]\r\n" line, and
// the update still goes ahead to cVersion 2.
TEST_F(CheckForUpdateTest, MissingControlIniIsCreatedAndTheServiceVersionInstalled)
{
    InstallOldProgram();
    EXPECT_EQ(CheckForUpdate(context_), UpdateResult::Updated);
    EXPECT_EQ(test::ReadBytes(context_.ControlIni()).rfind("[APPLICATION]\r\n", 0), 0u);
    EXPECT_EQ(CVersion(), "2");
    EXPECT_EQ(test::ReadBytes(context_.Program()), test::TinyProgram());
    // The installed program must carry the owner execute bit, or it could not be started.
    EXPECT_NE(fs::status(context_.Program()).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(context_.Backup()));
    EXPECT_EQ(statuses_, std::vector<std::string> { std::string(kUpdatingSoftware) });
    // One update status followed by one 500 ms wait.
    EXPECT_EQ(clock_.Slept(), 500);
    // Nothing but the program, its settings and nothing half-written is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the program and its settings remain: no temporary download and no backup are left
    // behind.
    EXPECT_EQ(names, (std::vector<std::string> { "Control.ini", "Quillon" }));
}

TEST_F(CheckForUpdateTest, RemoteVersionTextIsStoredExactly)
{
    InstallOldProgram();
    SetCVersion("1");
    // The served text is stored verbatim, not as the parsed value 2.1.
    ServeVersion("2.10 (beta)");
    EXPECT_EQ(CheckForUpdate(context_), UpdateResult::Updated);
    EXPECT_EQ(CVersion(), "2.10 (beta)");
}

// A local value of 0 or an unparsable one switches the update off before any request. An empty or
// "0" remote reply gives Current after one request. cVersion changes only on Updated.
TEST_F(CheckForUpdateTest, VersionsDecideWhetherTheProgramIsFetched)
{
    struct Case {
        const char* local;
        const char* remote;
        UpdateResult result;
        std::size_t versionRequests;
        std::size_t downloads;
    };
    const Case cases[] = {
        { "1.5", "1.50", UpdateResult::Current, 1, 0 },
        { "2", "1", UpdateResult::Updated, 1, 1 }, // an older program is installed too
        { "0", "2", UpdateResult::Off, 0, 0 },
        { "abc", "2", UpdateResult::Off, 0, 0 },
        { "1", "", UpdateResult::Current, 1, 0 },
        { "1", "0", UpdateResult::Current, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.local) + " -> " + c.remote);
        InstallOldProgram();
        SetCVersion(c.local);
        ServeVersion(c.remote);
        standin_->ClearLog();
        EXPECT_EQ(CheckForUpdate(context_), c.result);
        EXPECT_EQ(Requests(kVersionPath), c.versionRequests);
        EXPECT_EQ(Requests(kUpdatePath), c.downloads);
        EXPECT_EQ(CVersion(), c.result == UpdateResult::Updated ? c.remote : c.local);
    }
}

TEST_F(CheckForUpdateTest, RefusedDownloadBringsTheOldProgramBack)
{
    struct Case {
        const char* what;
        const char* standinFault; // the stand-in's software/Fault.txt
        std::optional<standin::FaultKind> injected;
        std::string served;
    };
    const Case cases[] = {
        { "error page", "error-page", std::nullopt, test::TinyProgram() },
        { "cut-off file", "cut-off", std::nullopt, test::TinyProgram() },
        { "empty reply", "empty", std::nullopt, test::TinyProgram() },
        { "server error page", "", standin::FaultKind::ServerErrorPage, test::TinyProgram() },
        { "connection reset", "", standin::FaultKind::ResetConnection, test::TinyProgram() },
        { "not a program of this platform", "", std::nullopt, test::MzFile(4000) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallOldProgram();
        SetCVersion("1");
        statuses_.clear();
        test::WriteBytes(Served("Quillon.exe"), c.served);
        test::WriteBytes(Served("Fault.txt"), c.standinFault);
        // Faults are cleared each round so that an injected fault does not carry into a later
        // Fault.txt case.
        standin_->ClearFaults();
        if (c.injected)
            standin_->InjectFault(kUpdatePath, { *c.injected, 0, 1 });
        // Every refusal gives Failed, restores the old program from the backup, removes the
        // backup, keeps cVersion at 1, and shows the updating status followed by the failed
        // status.
        EXPECT_EQ(CheckForUpdate(context_), UpdateResult::Failed);
        EXPECT_EQ(test::ReadBytes(context_.Program()),
            "\x7f"
            "ELF old program");
        EXPECT_FALSE(fs::exists(context_.Backup()));
        EXPECT_EQ(CVersion(), "1");
        EXPECT_EQ(
            statuses_, (std::vector<std::string> { std::string(kUpdatingSoftware), std::string(kUpdatingFailed) }));
    }
    // The next start tries again and succeeds.
    fs::remove(Served("Fault.txt"));
    test::WriteBytes(Served("Quillon.exe"), test::TinyProgram());
    // The failed rounds left cVersion at 1, so the update is still due and now succeeds.
    EXPECT_EQ(CheckForUpdate(context_), UpdateResult::Updated);
    EXPECT_EQ(test::ReadBytes(context_.Program()), test::TinyProgram());
}

TEST_F(CheckForUpdateTest, WithoutAProgramToBackUpTheUpdateIsSkipped)
{
    SetCVersion("1");
    // With no program file there is nothing to back up, so the update stops with NoBackup before
    // any download request.
    EXPECT_EQ(CheckForUpdate(context_), UpdateResult::NoBackup);
    EXPECT_EQ(Requests(kUpdatePath), 0u);
    EXPECT_EQ(CVersion(), "1");
}

TEST_F(CheckForUpdateTest, UpdateCutShortAfterTheBackupIsUndoneAtTheNextStart)
{
    const std::string old = "\x7f"
                            "ELF old program";
    // Killed while the new program was downloading: only the backup is there.
    test::WriteBytes(context_.Backup(), old);
    // A lone backup is moved back to the program name and the call reports true.
    EXPECT_TRUE(RecoverInterruptedUpdate(folder_.path()));
    EXPECT_EQ(test::ReadBytes(context_.Program()), old);
    EXPECT_FALSE(fs::exists(context_.Backup()));
    // Killed after the new program was in place but before cVersion named it: the backup wins,
    // so program and cVersion agree and the update runs again.
    test::WriteBytes(context_.Program(), test::TinyProgram());
    test::WriteBytes(context_.Backup(), old);
    // When both files exist, the backup replaces the program.
    EXPECT_TRUE(RecoverInterruptedUpdate(folder_.path()));
    EXPECT_EQ(test::ReadBytes(context_.Program()), old);
    // Nothing to recover.
    EXPECT_FALSE(RecoverInterruptedUpdate(folder_.path()));
    EXPECT_EQ(test::ReadBytes(context_.Program()), old);
}

TEST_F(CheckForUpdateTest, BackupAndRestoreReportWhetherThereWasAFile)
{
    // With no program and no backup, both calls report false and change nothing.
    EXPECT_FALSE(BackupOldClient(folder_.path()));
    EXPECT_FALSE(RestoreOldClient(folder_.path()));
    InstallOldProgram();
    test::WriteBytes(context_.Backup(), "earlier backup");
    // Backing up moves the program rather than copying it, and it replaces the earlier backup.
    EXPECT_TRUE(BackupOldClient(folder_.path()));
    EXPECT_FALSE(fs::exists(context_.Program()));
    EXPECT_EQ(test::ReadBytes(context_.Backup()),
        "\x7f"
        "ELF old program");
    EXPECT_TRUE(RestoreOldClient(folder_.path()));
    EXPECT_FALSE(fs::exists(context_.Backup()));
    RemoveClientBackup(folder_.path()); // none: nothing happens
    EXPECT_TRUE(fs::exists(context_.Program()));
}

using LibraryCheckTest = LoaderFixture;

TEST_F(LibraryCheckTest, MissingLibrariesAreFetchedExistingOnesKept)
{
    // The upper-case name counts as vbuzip10.dll, so matching ignores case. No lower-case copy and
    // no GetUnzipDll request appear.
    test::WriteBytes(folder_ / "VBUZIP10.DLL", "the installed one");
    CheckLibraries(context_, kWindowsLibraries);
    EXPECT_EQ(test::ReadBytes(folder_ / "unrar.dll"), test::MzFile(5000));
    EXPECT_EQ(test::ReadBytes(folder_ / "VBUZIP10.DLL"), "the installed one");
    EXPECT_FALSE(fs::exists(folder_ / "vbuzip10.dll"));
    EXPECT_EQ(test::ReadBytes(folder_ / "Helper.dll"), test::MzFile(5000));
    EXPECT_EQ(Requests("/vantor/software/GetUnzipDll.php"), 0u);
    // Two libraries were fetched, giving two statuses and 2 × 500 ms = 1000 ms slept.
    EXPECT_EQ(statuses_, (std::vector<std::string>(2, std::string(kUpdatingDependencies))));
    EXPECT_EQ(clock_.Slept(), 1000);

    standin_->ClearLog();
    // With every library present, a second check sends no request.
    CheckLibraries(context_, kWindowsLibraries);
    EXPECT_TRUE(standin_->Log().empty());
}

TEST_F(LibraryCheckTest, RefusedLibraryStaysMissingAndIsAskedForAgain)
{
    // A truncated body and a not-found page are both refused and leave no file, while the
    // unfaulted library still arrives. The second call fetches the two missing libraries.
    standin_->InjectFault("/vantor/software/GetUnRarDll.php", { standin::FaultKind::TruncatedBody, 0, 1 });
    standin_->InjectFault("/vantor/software/GetHelperDll.php", { standin::FaultKind::NotFoundPage, 0, 1 });
    CheckLibraries(context_, kWindowsLibraries);
    EXPECT_FALSE(fs::exists(folder_ / "unrar.dll"));
    EXPECT_FALSE(fs::exists(folder_ / "Helper.dll"));
    EXPECT_TRUE(fs::exists(folder_ / "vbuzip10.dll"));
    CheckLibraries(context_, kWindowsLibraries);
    EXPECT_EQ(test::ReadBytes(folder_ / "unrar.dll"), test::MzFile(5000));
    EXPECT_EQ(test::ReadBytes(folder_ / "Helper.dll"), test::MzFile(5000));
}

using AdvertsCheckTest = LoaderFixture;

TEST_F(AdvertsCheckTest, FetchedOnceWhileAddsIsEmpty)
{
    SetCVersion("1");
    CheckAddForUpdate(context_);
    // 12 is the byte length of the served archive: "PK", two escape bytes, and " adverts" make 2 +
    // 2 + 8.
    EXPECT_EQ(ReadAddsSize(context_.ControlIni()), "12");
    EXPECT_EQ(test::ReadBytes(folder_ / "Adds.zip"), "PK\x03\x04 adverts");

    standin_->ClearLog();
    fs::remove(folder_ / "Adds.zip");
    // Once Adds holds a size, no request is made even though Adds.zip was removed, because the
    // check goes by the setting rather than the file.
    CheckAddForUpdate(context_);
    EXPECT_TRUE(standin_->Log().empty());
    EXPECT_FALSE(fs::exists(folder_ / "Adds.zip"));
}

TEST_F(AdvertsCheckTest, EmptySizeStoresZeroAndStillAsksForTheArchive)
{
    SetCVersion("1");
    standin_->InjectFault("/GetAddsZipFileSize.php", { standin::FaultKind::EmptyBody, 0, 1 });
    // An empty size reply stores "0", and the archive is still requested once.
    CheckAddForUpdate(context_);
    EXPECT_EQ(ReadAddsSize(context_.ControlIni()), "0");
    EXPECT_EQ(Requests("/vantor/admin/CatAddsZipFile.php"), 1u);
}

} // namespace
} // namespace quillon
