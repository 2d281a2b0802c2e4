// quillon-cli's customiser commands: a post's files, a custom NZB, file kinds, titles from names.
#include "cli/CliRunner.h"

#include "DataStore.h"
#include "Generator.h"
#include "PostModel.h"
#include "support/Standin.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Splits text into lines and each line at tabs, keeping empty fields, including one after a
// trailing tab, where a getline split would drop it.
std::vector<std::vector<std::string>> Records(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        records.push_back(fields);
    }
    return records;
}

// Counts occurrences of part, overlapping ones included, since each search resumes one byte past
// the last hit.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Data is generated once per suite and each test starts its own service. Control.ini here names
// only ServiceHost, with no database or news server.
class CliCustomiserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        standin::GenerateOptions options;
        options.categories = 2;
        options.bigPosts = 200;
        options.posts = 60;
        options.updates = 20;
        data_ = test::GeneratedData(options);
    }
    static void TearDownTestSuite() { data_.reset(); }
    void SetUp() override
    {
        standin_ = std::make_unique<test::RunningStandin>(data_->path());
        WriteBytes(folder_ / "Control.ini", "[APPLICATION]\r\nServiceHost=" + standin_->Host() + "\r\n");
    }
    Result Cli(const std::vector<std::string>& args) { return RunCli(folder_.path(), args); }
    // The first post of the category's list: its RemoteId and title.
    std::pair<std::string, std::string> FirstPost()
    {
        // The title is field 0 and the RemoteId field 4. An empty list fails the test but still
        // returns empty strings, so the caller carries on.
        const auto rows = Records(Cli({ "show", "a.b.multimedia" }).out);
        EXPECT_FALSE(rows.empty());
        return rows.empty() ? std::pair<std::string, std::string>() : std::make_pair(rows[0][4], rows[0][0]);
    }

    static std::unique_ptr<TempDir> data_;
    TempDir folder_;
    std::unique_ptr<test::RunningStandin> standin_;
};

std::unique_ptr<TempDir> CliCustomiserTest::data_;

TEST_F(CliCustomiserTest, FilesListsThePostsFilesThenItsInfo)
{
    const auto [remoteId, title] = FirstPost();
    const Result r = Cli({ "files", "a.b.multimedia", remoteId });
    ASSERT_EQ(r.status, 0) << r.err;
    const auto records = Records(r.out);
    standin::DataStore store(data_->path());
    const std::optional<standin::Post> post = store.FindPost(std::stoll(remoteId));
    ASSERT_TRUE(post);
    const std::vector<standin::PostFile> files = standin::Files(*post);
    // One record per file in the post's file order, then five info records: poster, date, data,
    // par2 and kinds.
    ASSERT_EQ(records.size(), files.size() + 5);
    for (std::size_t i = 0; i < files.size(); ++i) {
        ASSERT_EQ(records[i].size(), 5u);
        EXPECT_EQ(records[i][4], files[i].name);
        EXPECT_EQ(records[i][3], std::to_string(files[i].size));
        // Every .par2 file is reported with kind 15 in field 1.
        if (files[i].name.ends_with(".par2")) {
            EXPECT_EQ(records[i][1], "15") << files[i].name;
        }
    }
    const std::size_t info = files.size();
    EXPECT_EQ(records[info], (std::vector<std::string> { "poster", post->poster }));
    EXPECT_EQ(records[info + 1][0], "date");
    // The date must read as YYYY-MM-DD HH:MM:SS.
    EXPECT_TRUE(std::regex_match(records[info + 1][1], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(records[info + 2][0], "data");
    EXPECT_EQ(records[info + 3][0], "par2");
    EXPECT_EQ(records[info + 4][0], "kinds");
    EXPECT_NE(records[info + 4][1].find("15|"), std::string::npos);
}

TEST_F(CliCustomiserTest, FilesWithoutAListFails)
{
    const auto [remoteId, title] = FirstPost();
    // Both list endpoints get a fault that returns an empty body, so neither way of fetching the
    // list gives files.
    standin_->server().InjectFault("/vantor/FetchList.php", standin::Fault { standin::FaultKind::EmptyBody, 0, 1 });
    standin_->server().InjectFault(
        "/vantor/FetchListByPostId.php", standin::Fault { standin::FaultKind::EmptyBody, 0, 1 });
    const Result r = Cli({ "files", "a.b.multimedia", remoteId });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error Retrieving a file List.\n");
    // A RemoteId not in the data also fails with status 1, while a missing RemoteId is a usage
    // error with status 2.
    EXPECT_EQ(Cli({ "files", "a.b.multimedia", "12" }).status, 1);
    EXPECT_EQ(Cli({ "files", "a.b.multimedia" }).status, 2);
}

TEST_F(CliCustomiserTest, CustomNzbHoldsTheFirstEntryOnceAndTheChosenRows)
{
    const auto [remoteId, title] = FirstPost();
    // Rows 1 and 3 are chosen. The NZB is written under Tmp as the title plus " (C).Nzb", and its
    // path is printed.
    const Result r = Cli({ "custom-nzb", "a.b.multimedia", remoteId, "1", "3" });
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path path = folder_ / "Tmp" / (title + " (C).Nzb");
    EXPECT_EQ(r.out, path.string() + "\n");
    const std::string document = ReadBytes(path);
    EXPECT_EQ(Count(document, "<file "), 3u) << "entries 1 and 3 and the marker";
    // Segment ids name their file: "qs<post>.<file>.<segment>of<segments>@...".
    EXPECT_EQ(Count(document, ".1.1of"), 1u) << "the first file once";
    EXPECT_EQ(Count(document, ".3.1of"), 1u);
    // Row 2 was not chosen, so none of its segments appear.
    EXPECT_EQ(Count(document, ".2.1of"), 0u);
    // The NZB is validated against the 1.1 DTD only where xmllint is installed.
    if (std::system("xmllint --version >/dev/null 2>&1") == 0) {
        const std::string check = "xmllint --noout --nonet --dtdvalid '" + std::string(QUILLON_TEST_DATA)
            + "/nzb/nzb-1.1.dtd' " + Quote(path.string()) + " 2>/dev/null";
        EXPECT_EQ(std::system(check.c_str()), 0);
    }
    // A row number past the file list is a run-time failure, and a non-number is a usage error.
    EXPECT_EQ(Cli({ "custom-nzb", "a.b.multimedia", remoteId, "999" }).status, 1);
    EXPECT_EQ(Cli({ "custom-nzb", "a.b.multimedia", remoteId, "x" }).status, 2);
}

TEST_F(CliCustomiserTest, FileKindAndTitleFromName)
{
    const Result kinds = Cli({ "file-kind", "movie.part01.rar", "file.vol03+04.par2", "notes.txt", "x.r07" });
    ASSERT_EQ(kinds.status, 0);
    // Kinds by name: 17 for rar parts, including .r07 volumes, 15 for par2 and 34 for the .txt.
    EXPECT_EQ(kinds.out, "movie.part01.rar\t17\nfile.vol03+04.par2\t15\nnotes.txt\t34\nx.r07\t17\n");
    const Result title = Cli({ "title-from-name", "The.Movie-2009 (HD)" });
    ASSERT_EQ(title.status, 0);
    // clean keeps the hyphen and drops dots and brackets; title also turns the hyphen into a space
    // and recases each word, so HD becomes Hd.
    EXPECT_EQ(title.out, "clean\tThe Movie-2009 HD\ntitle\tThe Movie 2009 Hd\n");
    EXPECT_EQ(Cli({ "title-from-name" }).status, 2);
}

} // namespace
} // namespace quillon
