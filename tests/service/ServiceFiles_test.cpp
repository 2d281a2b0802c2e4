// The requests that write files: base archives, NZB and NFO files, adverts and the loader's
// downloads, against the stand-in's generated data and against hand-made replies.
#include "base/FileStore.h"
#include "loader/LoaderService.h"
#include "service/CurlEngine.h"
#include "service/Endpoints.h"
#include "service/Service.h"

#include "DataStore.h"
#include "Generator.h"
#include "PostModel.h"
#include "ZipWriter.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace quillon {
namespace {
namespace fs = std::filesystem;

using standin::Reply;
using standin::Request;

// Sorted file names in the folder, or none when the folder does not exist, so comparisons do not
// depend on directory order.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& item : fs::directory_iterator(folder))
            names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An archive holding a single entry, used to build hand-made replies.
std::string ZipOf(const std::string& name, const std::string& content)
{
    standin::ZipWriter zip;
    zip.Add(name, content);
    return zip.Finish();
}

// Generated once for the whole suite: three small categories.
class ServiceFilesTest : public ::testing::Test {
protected:
    // Generates the served data once for the whole suite; data_ is static so every test shares it,
    // and TearDownTestSuite deletes it.
    static void SetUpTestSuite()
    {
        data_ = new test::TempDir;
        standin::GenerateOptions options;
        options.categories = 3;
        options.bigPosts = 400;
        options.posts = 60;
        options.updates = 12;
        options.adminKey = "ADMIN";
        standin::Generate(data_->path(), options);
    }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }

    // Records the maximum passed to the progress start callback, so a test can check the size a
    // download announced; the store folders must exist before any request writes into them.
    void SetUp() override
    {
        runtime_ = DefaultRuntime();
        runtime_.progress.start = [this](std::size_t maximum) { progressMaximum_ = maximum; };
        ASSERT_TRUE(LocalStore(dir_.path()).CreateFolders());
    }

    ServiceContext Context() const
    {
        // The context points at this test's running server, uses key "KEY" and a store rooted in
        // the per-test folder.
        return ServiceContext { runtime_, standin_.Host(), "KEY", LocalStore(dir_.path()) };
    }
    void Answer(const std::string& path, std::string body)
    {
        // Replaces the route for the path with a fixed body whatever the request; the body is
        // copied into the handler.
        standin_->RouteAny(path, [body](const Request&) { return Reply { body }; });
    }
    fs::path Tmp() const { return dir_ / "Tmp"; }
    fs::path Base() const { return dir_ / "Cats" / "Base"; }
    standin::Category FirstCategory() const { return standin::DataStore(data_->path()).Categories().front(); }

    static test::TempDir* data_;
    // Built per test from the suite's data, which SetUpTestSuite has generated before any fixture
    // object exists.
    test::RunningStandin standin_ { data_->path() };
    Runtime runtime_;
    test::TempDir dir_;
    std::size_t progressMaximum_ = 0;
};

test::TempDir* ServiceFilesTest::data_ = nullptr;

TEST_F(ServiceFilesTest, BaseArchiveIsSavedTwoBytesShortAndUnpacked)
{
    const standin::Category category = FirstCategory();
    // The archive file as served, read straight from the generated data.
    const std::string served = test::ReadBytes(data_->path() / "cats" / category.name / "base.zip");
    ASSERT_TRUE(UpdateBaseZipFile(Context(), category.name, ""));
    const fs::path archive = Base() / ("base_" + category.name + ".zip");
    // The reply is two characters longer than the file on disk; dropping them makes the saved
    // archive match it byte for byte.
    EXPECT_EQ(fs::file_size(archive), served.size()) << "the reply's last two characters are not written";
    EXPECT_EQ(test::ReadBytes(archive), served);
    // The announced progress maximum equals the archive size.
    EXPECT_EQ(progressMaximum_, served.size());
    const std::string text = test::ReadBytes(Base() / (category.name + ".txt"));
    // The unpacked text starts with the category's latest id, followed by '#'.
    EXPECT_EQ(text.substr(0, text.find('#')), std::to_string(category.BaseLatestId()));
    EXPECT_EQ(FilesIn(Base()), (std::vector<std::string> { category.name + ".txt", "base_" + category.name + ".zip" }));

    // Now the sizes agree, also written as "N.0": only the size is asked for.
    standin_->ClearLog();
    // A local size equal to the served one, even written as "N.0", counts as current: the call
    // returns false after one request, the size query, and fetches nothing.
    EXPECT_FALSE(UpdateBaseZipFile(Context(), category.name, std::to_string(served.size()) + ".0"));
    EXPECT_EQ(standin_->Log().size(), 1u);
}

TEST_F(ServiceFilesTest, BaseArchiveIsLeftAloneUnlessSizeAndHeaderQualify)
{
    const std::string zip = ZipOf("x.txt", "7#\r\n");
    struct Case {
        const char* name;
        std::string size;
        std::string local;
        std::string reply;
        std::size_t requests;
    };
    // Every case must leave Base empty. The request count is 1 when the size reply alone decides
    // (not a number, empty, or equal to the local "1024.0"), and 2 when the archive is fetched but
    // is not a usable archive.
    const Case cases[] = {
        { "size not a number", "abc", "", zip + "\r\n", 1 },
        { "empty size reply", "", "", zip + "\r\n", 1 },
        { "same size written differently", "1024", "1024.0", zip + "\r\n", 1 },
        { "PK with other bytes", "99", "", "PK\x05\x06" + std::string(40, '\0'), 2 },
        { "error page", "99", "", "<html>404</html>", 2 },
        { "empty archive reply", "99", "", "", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin_->ClearLog();
        Answer("/vantor/admin/CatBaseZipFileSize.php", c.size);
        Answer("/vantor/admin/CatGetBaseZipFile.php", c.reply);
        EXPECT_FALSE(UpdateBaseZipFile(Context(), "x", c.local));
        EXPECT_EQ(standin_->Log().size(), c.requests);
        EXPECT_TRUE(FilesIn(Base()).empty());
    }
}

TEST_F(ServiceFilesTest, BaseArchiveNamedWithSeparatorsStaysInTheBaseFolder)
{
    Answer("/vantor/admin/CatBaseZipFileSize.php", "10");
    Answer("/vantor/admin/CatGetBaseZipFile.php", ZipOf("x.txt", "1#\r\n") + "\r\n");
    // '/' in the category name becomes '_', so the archive lands as base_.._.._evil.zip inside
    // Base, its entry is unpacked beside it, and nothing appears above Base.
    EXPECT_TRUE(UpdateBaseZipFile(Context(), "../../evil", ""));
    EXPECT_EQ(FilesIn(Base()), (std::vector<std::string> { "base_.._.._evil.zip", "x.txt" }));
    EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string> { "Cats", "Tmp" }));
}

TEST_F(ServiceFilesTest, NzbOfAGeneratedPostLandsUnderTheRowTitle)
{
    const standin::Category category = FirstCategory();
    // The post is rebuilt from the same category the data was generated from, so the NZB served
    // for it can be checked by message id.
    const standin::Post post = standin::MakePost(20261201, category, 5);
    const std::string path = FetchNzb(Context(), category.RemoteName(), std::to_string(post.postId), post.savePath,
        "My Title", std::to_string(post.date))
                                 .document;
    // The document is named after the row title with the extension ".Nzb" and placed in Tmp.
    EXPECT_EQ(path, (Tmp() / "My Title.Nzb").string());
    // The downloaded archive and its unpacked entry are removed, leaving only the renamed
    // document.
    EXPECT_EQ(FilesIn(Tmp()), std::vector<std::string> { "My Title.Nzb" }) << "the archive and its entry are gone";
    const std::string nzb = test::ReadBytes(path);
    EXPECT_EQ(nzb.rfind("<?xml", 0), 0u);
    EXPECT_NE(nzb.find("<!-- Generated "), std::string::npos);
    EXPECT_NE(nzb.find(standin::MessageId(post.postId, 1, 1, 1)), std::string::npos);
}

TEST_F(ServiceFilesTest, NzbRepliesThatAreNotArchives)
{
    // A text reply, an empty reply and a reply that starts with PK but is no archive all come back
    // unchanged, with an empty document and no files.
    for (const std::string reply : { "Nzb File Not Found On Server.", "", "PK but not an archive" }) {
        SCOPED_TRACE(reply);
        Answer("/vantor/FetchNzb.php", reply);
        const FetchedNzb fetched = FetchNzb(Context(), "g", "123", "p", "Title", "1");
        EXPECT_EQ(fetched.reply, reply) << "returned unchanged";
        EXPECT_EQ(fetched.document, "");
        EXPECT_TRUE(FilesIn(Tmp()).empty()) << "nothing written";
    }
}

TEST_F(ServiceFilesTest, NzbEntryNameDecidesWhichFileIsCopied)
{
    // An entry with ".Nzb" in its name is taken as it is; otherwise <index>.Nzb (any letter case).
    Answer("/vantor/FetchNzb.php", ZipOf("post.Nzb", "<nzb>named</nzb>") + "\r\n");
    EXPECT_EQ(test::ReadBytes(FetchNzb(Context(), "g", "123", "p", "A", "1").document), "<nzb>named</nzb>");
    EXPECT_EQ(FilesIn(Tmp()), (std::vector<std::string> { "A.Nzb" }));

    // The entry named by the post index matches in any letter case: "124.nzb" serves post 124.
    Answer("/vantor/FetchNzb.php", ZipOf("124.nzb", "<nzb>by index</nzb>") + "\r\n");
    EXPECT_EQ(test::ReadBytes(FetchNzb(Context(), "g", "124", "p", "B", "1").document), "<nzb>by index</nzb>");
    EXPECT_EQ(FilesIn(Tmp()), (std::vector<std::string> { "A.Nzb", "B.Nzb" }));

    // A title that names folders is kept inside Tmp.
    Answer("/vantor/FetchNzb.php", ZipOf("125.Nzb", "x") + "\r\n");
    // '/' in the title becomes '_', so "C/../../D" stays a single file inside Tmp.
    EXPECT_EQ(FetchNzb(Context(), "g", "125", "p", "C/../../D", "1").document, (Tmp() / "C_.._.._D.Nzb").string());
}

TEST_F(ServiceFilesTest, NzbArchiveGivesOnlyItsDocumentAndTouchesNoOtherFile)
{
    // Files of ours in Tmp/ that share names with what the archive holds or the fetch once used.
    const std::vector<std::pair<std::string, std::string>> ours { { "LastIndex", "snapshot" },
        { "126.zip", "kept zip" }, { "126.Nzb", "kept nzb" }, { "other.Nfo", "nfo" } };
    for (const auto& [name, content] : ours)
        test::WriteBytes(Tmp() / name, content);
    standin::ZipWriter zip;
    zip.Add("126.Nzb", "<nzb>the one</nzb>");
    zip.Add("LastIndex", "from the service");
    zip.Add("other.Nfo", "from the service");
    // Two thousand extra entries make a large directory, and none of them may be written out.
    for (int i = 0; i < 2000; ++i)
        zip.Add("junk" + std::to_string(i) + ".txt", "x");
    Answer("/vantor/FetchNzb.php", zip.Finish() + "\r\n");

    // Only 126.Nzb is extracted and saved as Title.Nzb; our files that share names with other
    // entries keep their content.
    const FetchedNzb fetched = FetchNzb(Context(), "g", "126", "p", "Title", "1");
    EXPECT_EQ(test::ReadBytes(fetched.document), "<nzb>the one</nzb>");
    std::vector<std::string> expected { "Title.Nzb" };
    for (const auto& [name, content] : ours) {
        EXPECT_EQ(test::ReadBytes(Tmp() / name), content) << name;
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(Tmp()), expected);

    // An archive without the expected entry writes nothing at all.
    Answer("/vantor/FetchNzb.php", ZipOf("LastIndex", "x") + "\r\n");
    // This archive has neither 127.Nzb nor any ".Nzb" name, so the document is empty and Tmp is
    // unchanged.
    EXPECT_EQ(FetchNzb(Context(), "g", "127", "p", "Other", "1").document, "");
    EXPECT_EQ(FilesIn(Tmp()), expected);
    EXPECT_EQ(test::ReadBytes(Tmp() / "LastIndex"), "snapshot");
}

TEST_F(ServiceFilesTest, NfoLargerThanSixteenMegabytesIsNoNfo)
{
    // Tried at the limit and one byte past it: kMaxNfoBytes is kept, while kMaxNfoBytes + 1 gives
    // no path and no file.
    for (const std::size_t size : { kMaxNfoBytes + 1, kMaxNfoBytes }) {
        SCOPED_TRACE(size);
        Answer("/vantor/FetchNfoByPostId.php", std::string(size, 'n'));
        const std::string path = FetchNfoByPostId(Context(), "1", "g", "Big");
        EXPECT_EQ(path.empty(), size > kMaxNfoBytes);
        EXPECT_EQ(FilesIn(Tmp()).size(), size > kMaxNfoBytes ? 0u : 1u);
        if (!path.empty()) {
            // The file holds the reply plus CRLF, hence size + 2.
            EXPECT_EQ(fs::file_size(path), size + 2);
        }
    }
}

TEST_F(ServiceFilesTest, NfoIsWrittenOnlyWhenLongerThanFourCharacters)
{
    struct Case {
        std::string reply;
        bool written;
    };
    // Surrounding spaces do not count towards the length: "   abcd   " is dropped, while " nfo
    // text " is written untrimmed and followed by CRLF.
    const Case cases[]
        = { { "", false }, { "abcd", false }, { "   abcd   ", false }, { "abcde", true }, { " nfo text ", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Answer("/vantor/FetchNfoByPostId.php", c.reply);
        const std::string path = FetchNfoByPostId(Context(), "1", "g", "Row Title");
        if (c.written) {
            EXPECT_EQ(path, (Tmp() / "Row Title.Nfo").string());
            EXPECT_EQ(test::ReadBytes(path), c.reply + "\r\n");
            // Removed so the next case sees an empty Tmp.
            fs::remove(path);
        } else {
            EXPECT_EQ(path, "");
            EXPECT_TRUE(FilesIn(Tmp()).empty());
        }
    }
}

TEST_F(ServiceFilesTest, UpdateCountIsReformattedOrZero)
{
    // Numeric replies are reformatted: " 7.0 " gives "7" and "1.5" stays. A reply that is not
    // wholly a number, "12 lines" included, gives "0".
    const std::pair<std::string, std::string> cases[]
        = { { "12", "12" }, { " 7.0 ", "7" }, { "1.5", "1.5" }, { "abc", "0" }, { "", "0" }, { "12 lines", "0" } };
    for (const auto& [reply, count] : cases) {
        SCOPED_TRACE(reply);
        Answer("/vantor/admin/GetSqlUpdateListCount.php", reply);
        EXPECT_EQ(GetUpdateCount(Context(), "1", "g"), count);
    }
}

TEST_F(ServiceFilesTest, GeneratedUpdatesAndCountAgree)
{
    const standin::Category category = FirstCategory();
    // Asking for updates after the fourth one past the base id leaves updates - 4 lines, and the
    // first line is numbered BaseLatestId + 5.
    const std::string after = std::to_string(category.BaseLatestId() + 4);
    EXPECT_EQ(GetUpdateCount(Context(), after, category.RemoteName()), std::to_string(category.updates - 4));
    const std::string lines = GetLatestNzbs(Context(), after, category.RemoteName());
    // Each update is one line ending in '\n'.
    EXPECT_EQ(static_cast<std::int64_t>(std::count(lines.begin(), lines.end(), '\n')), category.updates - 4);
    EXPECT_EQ(lines.rfind(std::to_string(category.BaseLatestId() + 5) + ":", 0), 0u);
}

TEST_F(ServiceFilesTest, AdvertsAreSavedAndUnpacked)
{
    // Unpacking fails while no archive has been downloaded.
    EXPECT_FALSE(UnpackAdds(Context())) << "no archive yet";
    // The returned text is empty both here and after a "Not available" reply below; success shows
    // only in the saved Adds.zip.
    EXPECT_EQ(GetAdds(Context()), "");
    EXPECT_EQ(test::ReadBytes(dir_ / "Adds.zip"), test::ReadBytes(data_->path() / "adds" / "Adds.zip"));
    EXPECT_TRUE(UnpackAdds(Context()));
    EXPECT_EQ(FilesIn(dir_ / "Adds"), (std::vector<std::string> { "add1.bmp", "add2.bmp", "add3.bmp", "add4.bmp" }));

    // A text reply saves nothing, not even the text itself.
    Answer("/vantor/admin/CatAddsZipFile.php", "Not available");
    fs::remove(dir_ / "Adds.zip");
    EXPECT_EQ(GetAdds(Context()), "");
    EXPECT_FALSE(fs::exists(dir_ / "Adds.zip"));
}

TEST_F(ServiceFilesTest, LoaderDownloadsAreWrittenByteForByte)
{
    const fs::path folder = dir_.path();
    // The version and the advert size come straight from the served data.
    EXPECT_EQ(GetRemoteVersion(runtime_, standin_.Host()), "1");
    EXPECT_EQ(AddsSize(runtime_, standin_.Host()), std::to_string(fs::file_size(data_->path() / "adds" / "Adds.zip")));
    struct Case {
        const char* file;
        bool (*download)(const Runtime&, std::string_view, const fs::path&);
    };
    // Each download must replace an older file with the served bytes exactly.
    const Case cases[] = { { "Quillon.exe", GetUpdatedClient }, { "unrar.dll", GetUnrar }, { "vbuzip10.dll", GetUnzip },
        { "Helper.dll", GetHelper } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::WriteBytes(folder / c.file, "older file");
        EXPECT_TRUE(c.download(runtime_, standin_.Host(), folder / c.file));
        EXPECT_EQ(test::ReadBytes(folder / c.file), test::ReadBytes(data_->path() / "software" / c.file));
    }
    EXPECT_EQ(GetAdds(runtime_, standin_.Host(), folder / "Adds.zip"), "");
    EXPECT_EQ(test::ReadBytes(folder / "Adds.zip"), test::ReadBytes(data_->path() / "adds" / "Adds.zip"));

    // No reply: false, and the file in place stays as it was.
    Answer("/vantor/software/GetUnRarDll.php", "");
    EXPECT_FALSE(GetUnrar(runtime_, standin_.Host(), folder / "unrar.dll"));
    EXPECT_EQ(test::ReadBytes(folder / "unrar.dll"), test::ReadBytes(data_->path() / "software" / "unrar.dll"));
    // No ".tmp" file may be left in the folder after either success or failure.
    for (const std::string& name : FilesIn(folder))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

} // namespace
} // namespace quillon
