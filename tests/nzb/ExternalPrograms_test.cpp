/*
 * Checks how the program finds and starts outside programs. It covers the rules for reading the
 * WordPad registry value, choosing a text viewer from a setting and a PATH-style list, sending NZB
 * documents to an external program or to the viewer, and starting the downloader from the program
 * folder. Started programs are small shell scripts written into a temporary folder. They record
 * their argument count and arguments in a file, and the tests poll for that file because the
 * program runs on its own. The ProgramFolder fixture gives each test a fresh store and settings
 * file, plus a document whose name holds blanks, quotes and a dollar sign, so any quoting slip
 * shows in the recorded argument.
 */
#include "nzb/ExternalPrograms.h"
#include "nzb/WordPadPath.h"

#include "base/IniFiles.h"
#include "base/LocalStore.h"

#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// A program that writes its argument count and each argument in brackets into `record`.
void WriteRecordingProgram(const fs::path& program, const fs::path& record)
{
    fs::create_directories(program.parent_path());
    // The script writes to a ".part" file and then renames it. WaitForRecord only waits for the
    // final name to exist, so it never reads a half-written record. The record path is put inside
    // single quotes in the script.
    WriteBytes(program,
        "#!/bin/sh\n"
        "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '"
            + record.string()
            + ".part'\n"
              "mv '"
            + record.string() + ".part' '" + record.string() + "'\n");
    ::chmod(program.c_str(), 0755);
}

// A script that only exits 0. The viewer lookup tests need its file to exist with the execute bit
// set, not to do anything.
void WriteExecutable(const fs::path& program)
{
    fs::create_directories(program.parent_path());
    WriteBytes(program, "#!/bin/sh\nexit 0\n");
    ::chmod(program.c_str(), 0755);
}

// The started program runs on its own; wait for what it records.
std::string WaitForRecord(const fs::path& record)
{
    // Polls every 20 ms up to 500 times, about ten seconds in all. On timeout it returns "(never
    // started)", so a failing expectation prints that rather than an empty string.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(record) ? ReadBytes(record) : "(never started)";
}

TEST(WordPadRules, ProgramPartOfTheRegistryValue)
{
    struct Case {
        const char* value;
        const char* program;
    };
    // A quoted value gives the text inside its first pair of quotes. An unquoted value loses what
    // follows the program (" /p %1"), even though the path itself has a blank in "Windows NT". An
    // unclosed quote keeps the quote and loses " -x".
    const Case cases[] = {
        { R"(%ProgramFiles%\Windows NT\Accessories\WORDPAD.EXE)",
            R"(%ProgramFiles%\Windows NT\Accessories\WORDPAD.EXE)" },
        { R"("%ProgramFiles%\Windows NT\Accessories\WORDPAD.EXE" "%1")",
            R"(%ProgramFiles%\Windows NT\Accessories\WORDPAD.EXE)" },
        { R"(%ProgramFiles%\Windows NT\Accessories\WORDPAD.EXE /p %1)",
            R"(%ProgramFiles%\Windows NT\Accessories\WORDPAD.EXE)" },
        { R"("unclosed\dir\wordpad.exe -x)", R"("unclosed\dir\wordpad.exe)" },
        { "wordpad.exe /p", "wordpad.exe /p" }, // no backslash: left alone
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramPartOfCommandLine(c.value), c.program) << c.value;
}

TEST(WordPadRules, ProgramFilesReferenceIsExpanded)
{
    // Only the %ProgramFiles% reference is replaced by the given folder; a path without it comes
    // back unchanged.
    EXPECT_EQ(
        ExpandProgramFilesReference(R"(%ProgramFiles%\Windows NT\Accessories\WORDPAD.EXE)", R"(C:\Program Files)"),
        R"(C:\Program Files\Windows NT\Accessories\WORDPAD.EXE)");
    EXPECT_EQ(ExpandProgramFilesReference(R"(D:\Tools\wordpad.exe)", R"(C:\Program Files)"), R"(D:\Tools\wordpad.exe)");
}

TEST(WordPadRules, RegistryIsReadOnceWhileItSucceedsAndRetriedOnceWhenNot)
{
    int reads = 0;
    const auto shortPath = [](const std::string& path) { return "SHORT(" + path + ")"; };
    std::string cache;
    const WordPadRegistryReader registry = [&reads]() -> std::optional<std::string> {
        ++reads;
        // The value ends in a NUL character. The expected cache shows the NUL is dropped, together
        // with the quoted "%1" argument.
        return std::string("\"%ProgramFiles%\\Windows NT\\Accessories\\WORDPAD.EXE\" \"%1\"") + '\0';
    };
    EXPECT_EQ(WordPadPath(cache, registry, R"(C:\PROGRA~1)", shortPath),
        R"(SHORT(C:\PROGRA~1\Windows NT\Accessories\WORDPAD.EXE))");
    EXPECT_EQ(WordPadPath(cache, registry, R"(C:\PROGRA~1)", shortPath),
        R"(SHORT(C:\PROGRA~1\Windows NT\Accessories\WORDPAD.EXE))");
    // The second call used the cache filled by the first, so the registry was read once. The cache
    // keeps the unexpanded program part; the folder and the short-path function are applied on
    // every call.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(cache, R"(%ProgramFiles%\Windows NT\Accessories\WORDPAD.EXE)");

    reads = 0;
    std::string emptyCache;
    const WordPadRegistryReader missing = [&reads]() -> std::optional<std::string> {
        ++reads;
        return std::nullopt;
    };
    // A failing reader gives an empty result and leaves the cache empty. The count of two reads
    // shows the single call asked a second time before giving up.
    EXPECT_EQ(WordPadPath(emptyCache, missing, R"(C:\Program Files)", shortPath), "");
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(emptyCache, "");
}

TEST(TextViewerProgram, SettingThenUsualEditorsThenTheDesktopOpener)
{
    TempDir dir;
    const fs::path bin1 = dir / "bin1";
    const fs::path bin2 = dir / "bin2";
    WriteExecutable(bin1 / "kate");
    WriteExecutable(bin2 / "gedit");
    WriteExecutable(bin2 / "xdg-open");
    WriteExecutable(dir / "my viewer" / "show text");
    WriteBytes(dir / "not-executable", "text");
    // A colon-separated search list in PATH form, with bin1 searched before bin2.
    const std::string path = bin1.string() + ":" + bin2.string();

    // A setting that names an executable by its full path is used as is, blanks in the folder and
    // name included.
    EXPECT_EQ(TextViewerProgram((dir / "my viewer" / "show text").string(), path),
        (dir / "my viewer" / "show text").string());
    EXPECT_EQ(TextViewerProgram("kate", path), (bin1 / "kate").string());
    // gedit comes before kate in the usual order, wherever it sits on PATH.
    EXPECT_EQ(TextViewerProgram("", path), (bin2 / "gedit").string());
    // A setting naming a file without the execute bit is passed over, and the usual editors are
    // tried instead.
    EXPECT_EQ(TextViewerProgram((dir / "not-executable").string(), path), (bin2 / "gedit").string());
    fs::remove(bin2 / "gedit");
    fs::remove(bin1 / "kate");
    // With both editors gone and the setting not found, xdg-open is the last choice. Once it is
    // gone too, the result is an empty string.
    EXPECT_EQ(TextViewerProgram("missing-viewer", path), (bin2 / "xdg-open").string());
    fs::remove(bin2 / "xdg-open");
    EXPECT_EQ(TextViewerProgram("", path), "");
}

struct ProgramFolder : ::testing::Test {
    TempDir dir;
    // The store folder name holds a blank, so paths built from it need quoting too.
    LocalStore store { dir.path() / "Quillon Folder" };
    fs::path record = dir / "record.txt";
    // A document whose path has blanks, quotes and a dollar sign.
    fs::path document = dir / "Tmp Folder" / "My \"Best\" Post $HOME (M).Nzb";

    void SetUp() override
    {
        fs::create_directories(store.Folder());
        fs::create_directories(document.parent_path());
        WriteBytes(document, "<nzb/>");
    }
    void SetSetting(const char* key, const std::string& value)
    {
        // ASSERT_TRUE in a helper returns only from this helper, not from the calling test.
        ASSERT_TRUE(WriteSetting(kApplicationSection, key, value, store.ControlIni()));
    }
};

TEST_F(ProgramFolder, TextViewerGetsThePathAsItsOneArgument)
{
    const fs::path viewer = dir / "viewer folder" / "fake viewer";
    WriteRecordingProgram(viewer, record);
    SetSetting(kTextViewerKey, viewer.string());
    // The record "1\n[path]\n" shows the viewer got exactly one argument: the whole path, with
    // quotes, blanks and "$HOME" left as written.
    ASSERT_TRUE(OpenInWordPad(document.string(), store.ControlIni()));
    EXPECT_EQ(WaitForRecord(record), "1\n[" + document.string() + "]\n");
}

TEST_F(ProgramFolder, NzbDocumentsGoToTheNzbProgramWhenOneIsSet)
{
    const fs::path nzbProgram = dir / "nzb program" / "grabber";
    const fs::path viewer = dir / "viewer";
    const fs::path viewerRecord = dir / "viewer-record.txt";
    WriteRecordingProgram(nzbProgram, record);
    WriteRecordingProgram(viewer, viewerRecord);
    SetSetting(kTextViewerKey, viewer.string());

    // The setting holds the short path. On this platform GetShortPath returns an existing file's
    // path unchanged, as PathHelpers checks.
    SetSetting("NzbExternal", GetShortPath(nzbProgram.string()));
    ASSERT_TRUE(OpenNzbFile(document.string(), store.ControlIni()));
    EXPECT_EQ(WaitForRecord(record), "1\n[" + document.string() + "]\n");

    // With NzbExternal empty the text viewer shows the document.
    SetSetting("NzbExternal", "");
    // With no NZB program set, OpenWithNzbProgram reports false and OpenNzbFile falls back to the
    // text viewer.
    EXPECT_FALSE(OpenWithNzbProgram(document.string(), store.ControlIni()));
    ASSERT_TRUE(OpenNzbFile(document.string(), store.ControlIni()));
    EXPECT_EQ(WaitForRecord(viewerRecord), "1\n[" + document.string() + "]\n");
}

TEST_F(ProgramFolder, NothingIsStartedForAnEmptyPathOrAMissingProgram)
{
    const fs::path viewer = dir / "viewer";
    WriteRecordingProgram(viewer, record);
    SetSetting(kTextViewerKey, viewer.string());
    // NzbExternal names a file that was never created.
    SetSetting("NzbExternal", (dir / "removed since").string());
    EXPECT_FALSE(OpenNzbFile("", store.ControlIni()));
    EXPECT_FALSE(OpenInWordPad("", store.ControlIni()));
    EXPECT_FALSE(OpenWithNzbProgram(document.string(), store.ControlIni()));
    // A program started by mistake would write its record on its own time. The short wait gives it
    // room, so a missing record means nothing ran.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(ProgramFolder, DownloaderIsStartedFromTheProgramFolder)
{
    std::vector<std::string> messages;
    const auto inform = [&messages](const std::string& text) { messages.push_back(text); };
    // With no Drayburn program in the store folder yet, the call returns 0 and reports exactly one
    // message.
    EXPECT_EQ(LoadDownloadWindow(store, inform), 0u);
    EXPECT_EQ(messages, std::vector<std::string> { "Error starting program" });

    messages.clear();
    // Once Drayburn exists in the store folder, it is started with no arguments, so its record is
    // just "0\n".
    WriteRecordingProgram(store.Folder() / "Drayburn", record);
    LoadDownloadWindow(store, inform);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(WaitForRecord(record), "0\n");
}

TEST_F(ProgramFolder, StartedProgramsDoNotInheritOurOpenFiles)
{
    const fs::path lister = dir / "lister";
    fs::create_directories(lister.parent_path());
    WriteBytes(lister,
        "#!/bin/sh\nls /proc/$$/fd > '" + record.string() + ".part'\nmv '" + record.string() + ".part' '"
            + record.string() + "'\n");
    ::chmod(lister.c_str(), 0755);
    // open without O_CLOEXEC gives a descriptor the child would inherit. The lister lists the open
    // files of its own shell ($$), so that number would appear if StartProgram let it through.
    const int held = ::open(document.c_str(), O_RDONLY); // inheritable, as a socket would be
    ASSERT_GE(held, 3);
    const long pid = platform::StartProgram(lister.string(), {});
    ::close(held);
    ASSERT_NE(pid, 0);
    // The text starts with a newline and each ls line ends in one. Searching for "\n<number>\n"
    // therefore matches a whole entry, never a digit inside a larger number.
    const std::string open = "\n" + WaitForRecord(record);
    EXPECT_EQ(open.find("\n" + std::to_string(held) + "\n"), std::string::npos) << open;
}

TEST(FindProcessWindow, FirstWindowOwnedByTheProcess)
{
    // The expected results fit the first member being the window and the second being the owning
    // process id.
    const std::vector<platform::TopLevelWindow> windows { { 11, 100 }, { 12, 200 }, { 13, 200 } };
    // Process 200 owns two windows, and the first in list order, 12, is returned. Zero means no
    // window was found, including for an empty list.
    EXPECT_EQ(FindProcessWindow(200, windows), 12u);
    EXPECT_EQ(FindProcessWindow(300, windows), 0u);
    EXPECT_EQ(FindProcessWindow(100, {}), 0u);
}

TEST(PathHelpers, ShortPathAndProfileFolder)
{
    TempDir dir;
    WriteBytes(dir / "a file", "x");
    // An existing file gives its own path back; a missing one gives an empty string.
    EXPECT_EQ(GetShortPath((dir / "a file").string()), (dir / "a file").string());
    EXPECT_EQ(GetShortPath((dir / "missing").string()), "");
    const std::string profile = UserProfileFolder();
    ASSERT_FALSE(profile.empty());
    // The profile folder is expected to end in '/' and to exist as a directory.
    EXPECT_EQ(profile.back(), '/');
    EXPECT_TRUE(fs::is_directory(profile));
}

} // namespace
} // namespace quillon
