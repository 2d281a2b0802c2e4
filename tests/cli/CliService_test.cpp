// quillon-cli's service commands against the stand-in service with generated data.
#include "cli/CliRunner.h"

#include "Generator.h"
#include "support/Standin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <sstream>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Tests quillon-cli's categories, show, search, nzb and nfo commands against a running test
// service over data generated once per suite. Each test writes a Control.ini that names only
// ServiceHost and runs the CLI as a child process. Records splits the CLI's standard output into
// lines of tab-separated fields. The service's request log, read through LogFor, shows which
// requests and reports the CLI sent. Columns used from show: 0 the title, 1 the size text, 4 the
// id passed to nzb and nfo, 6 the group and 7 the poster.
std::vector<std::vector<std::string>> Records(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Every tab starts a new field, and the text after the last tab is the final field. A line
        // with n tabs therefore gives n+1 fields, empty ones included; "a\t\tb" gives {"a", "",
        // "b"}.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        records.push_back(fields);
    }
    return records;
}

class CliServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        standin::GenerateOptions options;
        options.categories = 3;
        options.bigPosts = 400;
        options.posts = 120;
        options.updates = 30;
        // GeneratedData returns the TempDir holding the generated data, kept until
        // TearDownTestSuite.
        data_ = test::GeneratedData(options);
    }
    static void TearDownTestSuite() { data_.reset(); }
    void SetUp() override
    {
        standin_ = std::make_unique<test::RunningStandin>(data_->path());
        // Only ServiceHost is named, since these commands never contact a news server.
        WriteBytes(folder_ / "Control.ini", "[APPLICATION]\r\nServiceHost=" + standin_->Host() + "\r\n");
    }
    Result Cli(const std::vector<std::string>& args) { return RunCli(folder_.path(), args); }

    static std::unique_ptr<TempDir> data_;
    TempDir folder_;
    std::unique_ptr<test::RunningStandin> standin_;
};

std::unique_ptr<TempDir> CliServiceTest::data_;

TEST_F(CliServiceTest, CategoriesInReplyOrderThenTheTotal)
{
    const Result r = Cli({ "categories" });
    ASSERT_EQ(r.status, 0) << r.err;
    const auto records = Records(r.out);
    // Three generated categories plus the closing total line make four records.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0][0], "a.b.multimedia");
    EXPECT_EQ(records[0][2], "alt.binaries.multimedia");
    long total = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // Each category line has five fields, and field 1 is a count; these counts must add up to
        // the total line.
        ASSERT_EQ(records[i].size(), 5u);
        total += std::stol(records[i][1]);
    }
    EXPECT_EQ(records[3], (std::vector<std::string> { "total", std::to_string(total) }));
    // categories must not create the Tmp/LastIndex snapshot.
    EXPECT_FALSE(fs::exists(folder_ / "Tmp" / "LastIndex")) << "the snapshot is left alone";
}

TEST_F(CliServiceTest, ShowListsTheUpdateLayerThenLettersAndSorts)
{
    // The category name is matched regardless of case, and the short a.b form stands for
    // alt.binaries.
    const Result r = Cli({ "show", "A.B.MULTIMEDIA" });
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Records(r.out);
    // Without a letter, show lists the category's update layer: 30 rows, matching options.updates.
    ASSERT_EQ(rows.size(), 30u) << "the update layer of the chosen category";
    for (const auto& row : rows)
        ASSERT_EQ(row.size(), 8u);
    // The update list was requested exactly once by this run.
    EXPECT_EQ((*standin_)->LogFor("/vantor/admin/GetSqlUpdateList.php").size(), 1u);

    // The long form with "__" between parts names the same category, and --letter, --sort and
    // --desc combine in one call.
    const Result letter = Cli({ "show", "alt__binaries__multimedia", "--letter", "m", "--sort", "Size", "--desc" });
    ASSERT_EQ(letter.status, 0) << letter.err;
    const auto lettered = Records(letter.out);
    ASSERT_FALSE(lettered.empty());
    for (const auto& row : lettered)
        EXPECT_NE(row[0].find('M'), std::string::npos) << row[0];
    // "Size" sorts by byte count: descending, the sizes shown never grow.
    const auto bytesShown = [](const std::string& text) {
        const double units[] = { 1, 1024.0, 1048576.0, 1073741824.0 };
        const char* names[] = { " Bytes", " KB", " MB", " GB" };
        for (std::size_t u = 0; u < 4; ++u)
            if (text.size() > std::strlen(names[u]) && text.ends_with(names[u]))
                return std::strtod(text.c_str(), nullptr) * units[u];
        ADD_FAILURE() << "no size text: " << text;
        return 0.0;
    };
    // Each pair of neighbouring rows must keep the shown size equal or falling.
    for (std::size_t i = 1; i < lettered.size(); ++i)
        EXPECT_GE(bytesShown(lettered[i - 1][1]), bytesShown(lettered[i][1]))
            << lettered[i - 1][1] << " before " << lettered[i][1];
}

TEST_F(CliServiceTest, ShowWithPosterKeepsOnlyThatPostersPosts)
{
    const auto all = Records(Cli({ "show", "a.b.multimedia" }).out);
    ASSERT_FALSE(all.empty());
    // The poster is taken from the output and then sent in upper case, so the filter must ignore
    // case while the rows keep the original spelling.
    const std::string poster = all[0][7];
    std::string shouted = poster;
    for (char& c : shouted)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const Result r = Cli({ "show", "a.b.multimedia", "--poster", shouted });
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Records(r.out);
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows)
        EXPECT_EQ(row[7], poster);
}

TEST_F(CliServiceTest, SearchGlobalAndInOneGroup)
{
    const auto all = Records(Cli({ "show", "a.b.multimedia" }).out);
    ASSERT_FALSE(all.empty());
    // The first word of the first title is sure to match at least one post.
    const std::string word = all[0][0].substr(0, all[0][0].find(' '));

    const Result global = Cli({ "search", word });
    ASSERT_EQ(global.status, 0) << global.err;
    EXPECT_FALSE(global.out.empty());
    const auto sent = (*standin_)->LogFor("/debug.php");
    ASSERT_GE(sent.size(), 2u);
    // The report before the last one must be the "Sent Global" line with the exact term.
    EXPECT_EQ(sent[sent.size() - 2].Param("State"), "Sent Global : " + word);

    const Result local = Cli({ "search", word, "--group", "a.b.multimedia" });
    ASSERT_EQ(local.status, 0) << local.err;
    // Rows from a search limited to one group show that group in its long "__" form.
    for (const auto& row : Records(local.out))
        EXPECT_EQ(row[6], "alt__binaries__multimedia");
}

TEST_F(CliServiceTest, NzbAndNfoAreWrittenIntoTmp)
{
    const auto rows = Records(Cli({ "show", "a.b.multimedia" }).out);
    ASSERT_GE(rows.size(), 2u);
    // One id writes "<title>.Nzb" into Tmp under the program folder and prints the file's full
    // path.
    const Result one = Cli({ "nzb", "a.b.multimedia", rows[0][4] });
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, (folder_ / "Tmp" / (rows[0][0] + ".Nzb")).string() + "\n");
    // Two ids write one file named after the first id's title with " (M)" added.
    const Result two = Cli({ "nzb", "a.b.multimedia", rows[1][4], rows[0][4] });
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(two.out, (folder_ / "Tmp" / (rows[1][0] + " (M).Nzb")).string() + "\n");
    EXPECT_NE(ReadBytes(folder_ / "Tmp" / (rows[1][0] + " (M).Nzb")).find("<nzb"), std::string::npos);

    // A relative program folder works as the absolute one does.
    const Result relative
        = RunCli(folder_.path().filename(), { "nzb", "a.b.multimedia", rows[1][4] }, folder_.path().parent_path());
    ASSERT_EQ(relative.status, 0) << relative.err;
    EXPECT_EQ(relative.out, (folder_ / "Tmp" / (rows[1][0] + ".Nzb")).string() + "\n");

    // An unknown id and an unknown group each fail with status 1.
    EXPECT_EQ(Cli({ "nzb", "a.b.multimedia", "999999999" }).status, 1);
    EXPECT_EQ(Cli({ "nzb", "no.such.group", rows[0][4] }).status, 1);

    // Only the first row whose column 3 is "1" is used for nfo. If no row has it, nfo is not
    // checked.
    for (const auto& row : rows) {
        if (row[3] != "1")
            continue;
        const Result nfo = Cli({ "nfo", "a.b.multimedia", row[4] });
        ASSERT_EQ(nfo.status, 0) << nfo.err;
        EXPECT_EQ(nfo.out, (folder_ / "Tmp" / (row[0] + ".Nfo")).string() + "\n");
        break;
    }
}

TEST_F(CliServiceTest, UnknownCategoryAndUnreachableServiceFail)
{
    const Result unknown = Cli({ "show", "no.such.group" });
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("unknown category"), std::string::npos);
    // Stopping the service makes categories fail with status 1 and a message on standard error.
    standin_.reset();
    const Result down = Cli({ "categories" });
    EXPECT_EQ(down.status, 1);
    EXPECT_FALSE(down.err.empty());
}

} // namespace
} // namespace quillon
