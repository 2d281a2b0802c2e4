/*
 * Checks the file helpers and the program's folder layout. Whole-file reads keep every byte and
 * treat a missing file as empty. Size-capped reads tell a missing file from an unreadable one.
 * Writes replace a file atomically, and case-insensitive lookup refuses names that lead out of a
 * folder. Also covered are LocalStore's folder creation, cleanup and path resolution, and
 * Val/IsNumeric parsing. Each test makes its own TempDir, so no test sees another's files, and
 * results are checked both through the code under test and through the raw ReadBytes/WriteBytes
 * helpers.
 */
#include "base/FileStore.h"
#include "base/LocalStore.h"
#include "base/Numbers.h"

#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(ReadWholeFile, ReturnsBytesAsTheyAre)
{
    TempDir dir;
    // Seven bytes holding CR LF, a NUL and two bytes above 0x7F. The length argument keeps the NUL
    // inside the string, so a read that translated line ends or stopped at NUL would not match.
    const std::string bytes("a\r\n\0\xff\x80z", 7);
    WriteBytes(dir / "f.bin", bytes);
    EXPECT_EQ(ReadWholeFile(dir / "f.bin"), bytes);
}

TEST(ReadWholeFile, MissingFileReadsEmptyAndIsNotCreated)
{
    TempDir dir;
    const auto path = dir / "Cats";
    fs::create_directory(path);
    EXPECT_EQ(ReadWholeFile(path / "Movies.txt"), "");
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(path / "Movies.txt"));
}

TEST(FindNoCase, NamesThatAreNotPlainNamesNameNoFile)
{
    // Category names come from the service; one that names folders must not lead out of Cats.
    TempDir root;
    const fs::path cats = root / "program" / "Cats";
    fs::create_directories(cats);
    WriteBytes(root / "secret.txt", "not ours");
    // Each name tries a different way out: parent steps, an absolute path under root, a subfolder,
    // a backslash separator, an embedded NUL (five bytes, so the NUL is kept) and a climb to the
    // real secret.txt two levels up.
    const std::string names[] = { "../../outside", "/" + (root / "absolute").string(), "a/b", "..\\win",
        std::string("nul\0x", 5), "../../secret" };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path found = FindNoCase(cats, name + ".txt");
        EXPECT_TRUE(found.empty());
        // The empty path FindNoCase returns must itself be harmless: reading it gives empty text
        // and writing to it fails, so a caller that skips the check still touches nothing.
        EXPECT_EQ(ReadWholeFile(found), "");
        EXPECT_FALSE(WriteFileAtomic(found, "x"));
        EXPECT_FALSE(ExistsNoCase(cats, name + ".txt"));
    }
    for (const char* name : { "..", ".", "" })
        EXPECT_TRUE(FindNoCase(cats, name).empty()) << name;
    // After every attempt, the file outside the folder is unchanged and the tree holds exactly
    // what the test made, so no write or create got out.
    EXPECT_EQ(ReadBytes(root / "secret.txt"), "not ours");
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(root.path()))
        left.push_back(entry.path().lexically_relative(root.path()).generic_string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "program", "program/Cats", "secret.txt" }));
    // Dots inside a name are not path steps; only the whole-name forms above are refused.
    EXPECT_EQ(FindNoCase(cats, "a.b.teevee.txt"), cats / "a.b.teevee.txt") << "a plain name is kept";
}

TEST(ReadWholeFile, AFileOthersHoldStillReadsWholeAndAnUnreadableOneIsAnError)
{
    TempDir dir;
    WriteBytes(dir / "held.txt", "content");
    // flock locks are advisory, so with either a shared or an exclusive lock held elsewhere, a
    // reader that takes no lock still gets the full content.
    for (const int lock : { LOCK_SH, LOCK_EX }) {
        const int holder = ::open((dir / "held.txt").c_str(), O_RDONLY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, lock), 0);
        EXPECT_EQ(ReadWholeFile(dir / "held.txt"), "content") << "another run reading at the same moment";
        EXPECT_EQ(ReadFileBytes(dir / "held.txt"), "content");
        ::close(holder);
    }
    // Owner read permission alone is enough, so the reader must open the file read-only.
    fs::permissions(dir / "held.txt", fs::perms::owner_read);
    EXPECT_EQ(ReadWholeFile(dir / "held.txt"), "content") << "read-only";

    // ReadFileBytes tells the cases apart: missing, even under a missing folder, is empty text,
    // while a path that exists but cannot be read as a file is nullopt; ReadWholeFile folds both
    // into empty text.
    EXPECT_EQ(ReadFileBytes(dir / "no-such-folder" / "x.txt"), "") << "missing reads as empty";
    fs::create_directory(dir / "folder.txt");
    EXPECT_EQ(ReadFileBytes(dir / "folder.txt"), std::nullopt) << "there but not readable as a file";
    EXPECT_EQ(ReadWholeFile(dir / "folder.txt"), "");
    // The second argument is a byte limit and it is inclusive: the 7-byte file fails at 6 and
    // reads at 7.
    EXPECT_EQ(ReadFileBytes(dir / "held.txt", 6), std::nullopt) << "larger than allowed";
    EXPECT_EQ(ReadFileBytes(dir / "held.txt", 7), "content");
}

TEST(WriteFileAtomic, ReplacesContentAndLeavesNoTemporaryFile)
{
    TempDir dir;
    WriteBytes(dir / "cBoard.txt", "old");
    ASSERT_TRUE(WriteFileAtomic(dir / "cBoard.txt", "new\r\n"));
    EXPECT_EQ(ReadBytes(dir / "cBoard.txt"), "new\r\n");
    // A write into a folder that does not exist fails rather than creating the folder.
    EXPECT_FALSE(WriteFileAtomic(dir / "missing-folder" / "x", "y"));
    // One entry means the target alone is left: no temporary file from either the successful or
    // the failed write.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST(FindNoCase, FindsAnyLetterCaseAndPrefersTheExactOne)
{
    TempDir dir;
    WriteBytes(dir / "x.nzb", "lower");
    // With only the lower-case file present, any casing of the name finds it.
    EXPECT_EQ(FindNoCase(dir.path(), "X.Nzb").filename(), "x.nzb");
    EXPECT_TRUE(ExistsNoCase(dir.path(), "X.NZB"));
    WriteBytes(dir / "X.Nzb", "exact");
    // Once an exact-case match exists, it wins over the other casing.
    EXPECT_EQ(FindNoCase(dir.path(), "X.Nzb").filename(), "X.Nzb");
    EXPECT_FALSE(ExistsNoCase(dir.path(), "y.nzb"));
}

TEST(LocalStore, CreatesFoldersAndCleansOnlyNzbAndNfoFiles)
{
    TempDir dir;
    const LocalStore store(dir.path());
    WriteBytes(dir / "Cats", "a file already has this name");
    // CreateFolders reports failure when Cats is a file, yet keeps the file and still goes on to
    // make the other folders.
    EXPECT_FALSE(store.CreateFolders()) << "Cats/Base cannot be made inside a file";
    EXPECT_TRUE(fs::is_regular_file(dir / "Cats")) << "an existing file of that name is left alone";
    EXPECT_TRUE(fs::is_directory(store.TmpDir())) << "the next folder is still made";

    TempDir fresh;
    const LocalStore freshStore(fresh.path());
    ASSERT_TRUE(freshStore.CreateFolders());
    // Extensions match without regard to case, and a name with spaces and brackets is still
    // removed; LastIndex and other extensions stay.
    for (const char* name : { "a.Nzb", "b.nzb", "c (M).Nzb", "d.Nfo", "e.NFO", "LastIndex", "f.zip" })
        WriteBytes(freshStore.TmpDir() / name, "x");
    freshStore.CleanTempFiles();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(freshStore.TmpDir()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "LastIndex", "f.zip" }));
}

TEST(LocalStore, ResolvesProgramRelativePaths)
{
    const LocalStore store("/p");
    // Resolve takes backslash-separated, program-relative paths with or without a leading
    // backslash, and maps tmp in any case to the Tmp folder.
    EXPECT_EQ(store.Resolve("\\Cats\\Base\\base_x.zip"), fs::path("/p/Cats/Base/base_x.zip"));
    EXPECT_EQ(store.Resolve("tmp\\12.Nzb"), fs::path("/p/Tmp/12.Nzb"));
    // The LastIndex entry under Tmp resolves to the same path LastIndexFile gives.
    EXPECT_EQ(store.Resolve("\\tmp\\LastIndex"), store.LastIndexFile());
}

TEST(Numbers, ValAndIsNumeric)
{
    struct Case {
        const char* text;
        double val;
        bool numeric;
    };
    // Val reads the leading number even when text follows, e.g. "12kb" gives 12 and "1.2.3" gives
    // 1.2. IsNumeric needs the whole text, blanks aside, to be a number; " -3 " passes both.
    const Case cases[] = {
        { "1024", 1024, true },
        { "1024.0", 1024, true },
        { " -3 ", -3, true },
        { "1e3", 1000, true },
        { "abc", 0, false },
        { "", 0, false },
        { "12kb", 12, false },
        { "2", 2, true },
        { "-1", -1, true },
        { ".5", 0.5, true },
        { "-", 0, false },
        { "1.2.3", 1.2, false },
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Val(c.text), c.val) << c.text;
        EXPECT_EQ(IsNumeric(c.text), c.numeric) << c.text;
    }
}

} // namespace
} // namespace quillon
