// quillon-cli run as a program: output, standard error and exit status.
#include "peek/YencEncoder.h"

#include "cli/CliRunner.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Runs quillon-cli for commands that need neither a service nor a news server: usage errors,
// rar-list, peek-article, unzip, format-size and format-age. Each call uses an empty temporary
// program folder, and the checks cover exit status, standard output and standard error. Exit
// status 2 marks wrong usage, 1 a failure on valid arguments and 0 success. Data builds paths
// under the test-data folder fixed at build time.
std::string Data(const std::string& relative)
{
    return std::string(QUILLON_TEST_DATA) + "/" + relative;
}

TEST(Cli, UsageErrorsExitWithTwo)
{
    TempDir folder;
    // These cover: no command, an unknown command, missing arguments, a size that is not a number
    // and an age reference that is not a date.
    const std::vector<std::vector<std::string>> calls = { {}, { "no-such-command" }, { "rar-list" },
        { "unzip", "only-one" }, { "format-size", "abc" }, { "format-age", "1", "not a date" } };
    for (const auto& args : calls) {
        const Result r = RunCli(folder.path(), args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(Cli, RarListPrintsTheListing)
{
    TempDir folder;
    const Result r = RunCli(folder.path(), { "rar-list", Data("rar/seektest.rar") });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "stest1.txt-@-90|stest2.txt-@-2048|\n");
    // An archive with encrypted headers lists as "PWD".
    EXPECT_EQ(
        RunCli(folder.path(), { "rar-list", Data("rar/test_read_format_rar_encryption_header.rar") }).out, "PWD\n");
    EXPECT_EQ(RunCli(folder.path(), { "rar-list", (folder / "missing.rar").string() }).status, 1);
}

TEST(Cli, PeekArticleListsTheVolumeItStarts)
{
    TempDir folder;
    const std::string rar = ReadBytes(Data("rar/seektest.rar"));
    YencPartInfo info;
    info.name = "post.part01.rar";
    info.part = 1;
    info.total = 3;
    info.begin = 1;
    // fileSize three times the archive size makes the body the first of three parts.
    info.fileSize = rar.size() * 3;
    // NntpBodyReply wraps the yEnc body as a server reply to BODY, which is the form peek-article
    // reads.
    WriteBytes(folder / "article", NntpBodyReply("<a@b>", YencEncodePart(rar, info)));
    Result r = RunCli(folder.path(), { "peek-article", (folder / "article").string() });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "stest1.txt-@-90|stest2.txt-@-2048|\n");

    // An article with no yEnc part still exits 0 and prints an empty line.
    WriteBytes(folder / "plain", "222 0 <a@b>\r\nno yEnc here\r\n.\r\n");
    r = RunCli(folder.path(), { "peek-article", (folder / "plain").string() });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\n");
}

TEST(Cli, UnzipListsExtractsAndNamesRefusedEntries)
{
    TempDir folder;
    TempDir target;
    const Result r
        = RunCli(folder.path(), { "unzip", Data("zip/yauzl_zip_slip_relative.zip"), target.path().string() });
    // Refusing even one entry makes unzip exit 1, but the status and library lines are still
    // printed to standard output.
    EXPECT_EQ(r.status, 1) << "an entry was refused";
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\nstatus\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("library\tlibarchive"), std::string::npos) << r.out;

    TempDir clean;
    const Result ok = RunCli(folder.path(), { "unzip", Data("zip/test.zip"), clean.path().string() });
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("status\t0\n"), std::string::npos) << ok.out;
    EXPECT_FALSE(fs::is_empty(clean.path()));
}

TEST(Cli, FormatsSizesAndAges)
{
    TempDir folder;
    // 1536 / 1024 = 1.5, printed with two decimals as "1.50 KB".
    EXPECT_EQ(RunCli(folder.path(), { "format-size", "1536" }).out, "1.50 KB\n");
    EXPECT_EQ(RunCli(folder.path(), { "format-size", "1073741824" }).out, "1.00 GB\n");
    // Two days and one hour before the service clock.
    EXPECT_EQ(RunCli(folder.path(), { "format-age", "1765270800", "2025-12-11 10:00:00" }).out, "002\n");
    // This stamp is 172800 s (two days) after the one above, and the result falls from 002 to 000.
    EXPECT_EQ(RunCli(folder.path(), { "format-age", "1765443600", "2025-12-11 10:00:00" }).out, "000\n");
    // What cannot be a size or an age.
    EXPECT_EQ(RunCli(folder.path(), { "format-size", "-1e300" }).out, "0 Bytes\n");
    EXPECT_EQ(RunCli(folder.path(), { "format-age", "1e30", "2025-12-11 10:00:00" }).out, "000\n");
}

} // namespace
} // namespace quillon
