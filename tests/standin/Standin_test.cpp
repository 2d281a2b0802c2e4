// The stand-in service's generated data and its replies, as the client reads them.
#include "service/cUnzip.h"

#include "DataStore.h"
#include "Generator.h"
#include "PostModel.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace standin {
namespace {
namespace fs = std::filesystem;

// Splits text at each CRLF pair. A trailing CRLF adds no empty line because the loop stops once
// start reaches the end, while a lone LF stays inside its line. For example, "a\r\nb\r\n" gives
// {"a", "b"}, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Small generation settings shared by the fixture and the seed test. bigPosts is the post count
// the first category reports, checked as "3000" in the category list, and adminKey is the value
// GetAdminStatus must echo back.
GenerateOptions SmallOptions()
{
    GenerateOptions options;
    options.categories = 4;
    options.bigPosts = 3000;
    options.posts = 80;
    options.updates = 20;
    options.adminKey = "SECRET-KEY";
    return options;
}

// Data is generated once per suite into a shared temporary folder. Each test then gets its own
// running server and its own DataStore over that folder.
class StandinTest : public ::testing::Test {
protected:
    // This runs before any test's constructor, which is required: the member initialisers of
    // standin_ and store_ read data_->path(), which would otherwise be null.
    static void SetUpTestSuite()
    {
        data_ = new quillon::test::TempDir;
        Generate(data_->path(), SmallOptions());
    }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }

    // Each request opens a fresh client on this test's server port. A failed request yields "<no
    // reply>", a body that no check expects, so transport failures show up as mismatched values
    // rather than crashes.
    std::string Get(const std::string& pathAndQuery)
    {
        httplib::Client client("127.0.0.1", standin_->Port());
        const auto result = client.Get(pathAndQuery.c_str());
        return result ? result->body : std::string("<no reply>");
    }
    // Returns the first category in the store. The tests treat it as the large one built from
    // bigPosts.
    const Category& Big() { return store_.Categories().front(); }

    static quillon::test::TempDir* data_;
    quillon::test::RunningStandin standin_ { data_->path() };
    DataStore store_ { data_->path() };
};

quillon::test::TempDir* StandinTest::data_ = nullptr;

// Generation is deterministic. Two runs with the same options produce byte-identical files, while
// a different seed changes the post listing.
TEST(StandinGenerator, SameSeedSameBytesOtherSeedOtherPosts)
{
    quillon::test::TempDir first;
    quillon::test::TempDir second;
    quillon::test::TempDir third;
    Generate(first.path(), SmallOptions());
    Generate(second.path(), SmallOptions());
    GenerateOptions other = SmallOptions();
    other.seed = 99;
    Generate(third.path(), other);
    for (const char* file : { "categories.txt", "cats/alt.binaries.multimedia/base.zip",
             "cats/alt.binaries.e-book/updates.txt", "adds/Adds.zip", "software/Quillon.exe" }) {
        SCOPED_TRACE(file);
        EXPECT_EQ(quillon::test::ReadBytes(first / file), quillon::test::ReadBytes(second / file));
    }
    EXPECT_NE(quillon::test::ReadBytes(first / "cats/alt.binaries.multimedia/base.txt"),
        quillon::test::ReadBytes(third / "cats/alt.binaries.multimedia/base.txt"));
}

TEST_F(StandinTest, CategoryListUsesTheServiceEncodingAndSixFields)
{
    const std::string reply = Get("/vantor/GetCatList.php?rnd=1");
    const std::vector<std::string> lines = Lines(reply);
    // Four categories give four lines. The reply must end with CRLF, and Lines then yields no
    // trailing empty line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(reply.substr(reply.size() - 2), "\r\n");
    // Group names are encoded for the service: each '.' becomes "__" and '-' becomes "___". So
    // "alt.binaries.e-book" is sent as "alt__binaries__e___book".
    EXPECT_EQ(Split(lines[0], '|')[0], "alt__binaries__multimedia");
    EXPECT_EQ(Split(lines[2], '|')[0], "alt__binaries__e___book");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i], '|');
        ASSERT_GE(fields.size(), 6u);
        // Field 1 is the post count and field 5 the category id, in the same order the store lists
        // its categories.
        EXPECT_EQ(fields[1], std::to_string(store_.Categories()[i].posts));
        EXPECT_EQ(fields[5], std::to_string(store_.Categories()[i].id));
    }
    EXPECT_EQ(Split(lines[0], '|')[1], "3000");
}

TEST_F(StandinTest, BaseArchiveCarriesTwoExtraBytesAndLetterSections)
{
    const std::string reply = Get("/vantor/admin/CatGetBaseZipFile.php?db=alt.binaries.multimedia&rnd=1");
    ASSERT_GT(reply.size(), 5u);
    // The reply must begin with the ZIP local file header signature and a version byte. The size
    // endpoint reports two bytes fewer than the body, so those two trailing bytes are cut off
    // before the archive is written and unzipped.
    EXPECT_EQ(reply.substr(0, 5), std::string("PK\x03\x04\x14", 5));
    EXPECT_EQ(Get("/vantor/admin/CatBaseZipFileSize.php?cat=alt.binaries.multimedia&rnd=1"),
        std::to_string(reply.size() - 2));

    quillon::test::TempDir out;
    quillon::test::WriteBytes(out / "base.zip", reply.substr(0, reply.size() - 2));
    quillon::cUnzip zip;
    zip.SetZipFile((out / "base.zip").string());
    zip.SetOverwriteExisting(true);
    zip.SetUnzipFolder(out.path().string());
    // Directory reads the archive's table so that FileCount and the 1-based FileName can be
    // checked before extracting. The test expects Unzip to return false when extraction works.
    zip.Directory();
    ASSERT_EQ(zip.FileCount(), 1);
    EXPECT_EQ(zip.FileName(1), "alt.binaries.multimedia.txt");
    ASSERT_FALSE(zip.Unzip());
    const std::string text = quillon::test::ReadBytes(out / "alt.binaries.multimedia.txt");

    // The first line holds the newest base post id before a '#'. Every post line's leading number
    // must not exceed it.
    const std::string latest = text.substr(0, text.find('#'));
    EXPECT_EQ(latest, std::to_string(Big().BaseLatestId()));
    std::string section; // the marker we are inside, "" outside
    std::set<std::string> closed;
    std::size_t lines = 0;
    bool ownGroupShape = false;
    // Lines after the header are either four-character markers such as "[A]-" or post lines. The
    // first marker of a letter opens its section and the same marker closes it, and each letter
    // may open only once. Every post line must sit inside the section that LetterOf gives for its
    // title.
    for (const std::string& line : Lines(text.substr(text.find("\r\n") + 2))) {
        if (line.size() == 4 && line.front() == '[' && line.substr(2) == "]-") {
            const std::string letter = line.substr(1, 1);
            if (section.empty()) {
                EXPECT_EQ(closed.count(letter), 0u) << "each section appears once";
                section = letter;
            } else {
                EXPECT_EQ(letter, section) << "a section is closed by its own marker";
                closed.insert(section);
                section.clear();
            }
            continue;
        }
        ++lines;
        // Post lines come in two shapes, and at least one must contain "::". For the title check,
        // the first "::" is collapsed to a single ':' so that field 1 is the title in both shapes;
        // for example, "7::Name:g" becomes "7:Name:g", whose field 1 is "Name".
        ownGroupShape = ownGroupShape || line.find("::") != std::string::npos;
        const std::string title = Split(line.find("::") != std::string::npos
                ? line.substr(0, line.find("::")) + ":" + line.substr(line.find("::") + 2)
                : line,
            ':')[1];
        EXPECT_EQ(LetterOf(title), section) << line;
        // std::stoll reads only the leading digits, so this compares the post line's leading id
        // with the newest id.
        EXPECT_LE(std::stoll(line), std::stoll(latest));
        EXPECT_GE(Split(line, '|').size(), 8u) << line;
    }
    EXPECT_TRUE(section.empty());
    // The base archive holds every post of the category except those served as updates, so its
    // line count is posts minus updates.
    EXPECT_EQ(lines, static_cast<std::size_t>(Big().posts - Big().updates));
    EXPECT_TRUE(ownGroupShape) << "lines of both shapes";
    // At least 20 distinct letter sections must have been opened and closed.
    EXPECT_GE(closed.size(), 20u);
}

TEST_F(StandinTest, UpdatesAndCountFollowLindex)
{
    const Category& big = Big();
    const std::string cat = big.RemoteName();
    struct Case {
        std::string lindex;
        std::int64_t expected;
    };
    // lindex selects the updates newer than that id. At BaseLatestId all updates come back, five
    // past it gives five fewer, and at BaseLatestId plus updates there are none. Empty and
    // non-numeric values are expected to return all updates.
    const Case cases[] = { { std::to_string(big.BaseLatestId()), big.updates },
        { std::to_string(big.BaseLatestId() + 5), big.updates - 5 },
        { std::to_string(big.BaseLatestId() + big.updates), 0 }, { "", big.updates }, { "abc", big.updates } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lindex);
        const std::string query = "?lindex=" + c.lindex + "&cat=" + cat + "&rnd=1";
        EXPECT_EQ(Get("/vantor/admin/GetSqlUpdateListCount.php" + query), std::to_string(c.expected));
        const std::string reply = Get("/vantor/admin/GetSqlUpdateList.php" + query);
        const std::vector<std::string> lines = Lines(reply);
        EXPECT_EQ(static_cast<std::int64_t>(lines.size()), c.expected);
        // Only numeric lindex values are compared per line, since std::stoll throws on "" or
        // "abc".
        const bool numeric = !c.lindex.empty() && c.lindex != "abc";
        for (const std::string& line : lines) {
            if (numeric) {
                EXPECT_GT(std::stoll(line), std::stoll(c.lindex));
            }
        }
    }
    // An unknown category is expected to count zero updates rather than fail.
    EXPECT_EQ(Get("/vantor/admin/GetSqlUpdateListCount.php?lindex=1&cat=no.such.group&rnd=1"), "0");
}

TEST_F(StandinTest, PostRepliesAreRebuiltFromTheIdentifiers)
{
    // MakePost rebuilds post 17 of the big category from the seed alone. The test can therefore
    // know what the server must answer without reading the generated files.
    const Post post = MakePost(SmallOptions().seed, Big(), 17);
    const std::string index = std::to_string(post.remoteId);
    // FetchList answers with records separated by '*'. The first record is post info split by '|',
    // with the date in field 3 and the poster in field 6, and each further record is one file as
    // name%size.
    const std::vector<std::string> records = Split(Get("/vantor/FetchList.php?index=" + index + "&db=x&rnd=1"), '*');
    ASSERT_GE(records.size(), 4u);
    const std::vector<std::string> info = Split(records[0], '|');
    ASSERT_GE(info.size(), 7u);
    EXPECT_EQ(info[3], std::to_string(post.date));
    EXPECT_EQ(info[6], post.poster);
    for (std::size_t i = 1; i < records.size(); ++i)
        EXPECT_EQ(Split(records[i], '%').size(), 2u) << records[i];
    EXPECT_EQ(Get("/vantor/FetchListByPostId.php?index=" + index + "&db=x&rnd=1"),
        Get("/vantor/FetchList.php?index=" + index + "&db=x&rnd=1"));
    // An id with no post gives a reply with no '*' separator, meaning no file records.
    EXPECT_EQ(Get("/vantor/FetchList.php?index=42&db=x&rnd=1").find('*'), std::string::npos);

    const std::string nfo = Get("/vantor/FetchNfoByPostId.php?index=" + std::to_string(post.postId) + "&db=x&rnd=1");
    // A post that has an nfo must get more than four bytes back, and a post without one must get
    // four or fewer.
    EXPECT_EQ(nfo.size() > 4, post.nfo);
}

TEST_F(StandinTest, FileListsMatchTheNzbEntryForEntry)
{
    std::set<std::string> seen;
    // Posts 1 to 160 are all checked. The file names seen across them must cover all 13 marks
    // listed below, so this range exercises every kind of file set the generator makes.
    for (std::int64_t number = 1; number <= 160; ++number) {
        const Post post = MakePost(SmallOptions().seed, Big(), number);
        const std::vector<std::string> records
            = Split(Get("/vantor/FetchList.php?index=" + std::to_string(post.remoteId) + "&db=x&rnd=1"), '*');
        const std::vector<PostFile> files = Files(post);
        ASSERT_EQ(records.size(), files.size() + 1) << post.title;
        const std::string nzb = NzbDocument(post, Big().name);
        std::size_t entry = 0;
        for (std::size_t n = 1; n < records.size(); ++n) {
            EXPECT_EQ(records[n], files[n - 1].name + "%" + std::to_string(files[n - 1].size));
            // Record n names the n-th file entry of the post's NZB.
            entry = nzb.find("<file ", entry + 1);
            ASSERT_NE(entry, std::string::npos);
            std::string escaped = files[n - 1].name;
            // The name is escaped the way the NZB subject escapes it. Searching again from at + 1
            // steps past the '&' just written, so "&amp;" is not escaped a second time.
            for (std::size_t at = escaped.find('&'); at != std::string::npos; at = escaped.find('&', at + 1))
                escaped.replace(at, 1, "&amp;");
            // Only the part of the entry up to its first '>' (the file element's opening tag) is
            // searched for the quoted name.
            const std::size_t subjectEnd = nzb.find('>', entry);
            EXPECT_NE(nzb.substr(entry, subjectEnd - entry).find("&quot;" + escaped + "&quot;"), std::string::npos)
                << escaped;
            const std::string& name = files[n - 1].name;
            for (const char* mark : { ".part01.rar", ".r00", ".rar", ".vol", ".par2", ".nfo", ".sfv", "sample", ".flac",
                     "&#34;", "_", "PART01", ".cue" })
                if (name.find(mark) != std::string::npos)
                    seen.insert(mark);
        }
        // After the last record's entry, no further file entry may follow, so records and entries
        // match one to one.
        EXPECT_EQ(nzb.find("<file ", entry + 1), std::string::npos) << "no entry without its record";
    }
    EXPECT_EQ(seen.size(), 13u) << "the posts show every kind of file set";
}

TEST_F(StandinTest, NzbArchiveHoldsAValidDocumentWithServableMessageIds)
{
    const Post post = MakePost(SmallOptions().seed, Big(), 23);
    const std::string reply = Get("/vantor/FetchNzb.php?index=" + std::to_string(post.postId)
        + "&db=alt__binaries__multimedia&pdate=1&rpath=x&rnd=1");
    ASSERT_EQ(reply.substr(0, 5), std::string("PK\x03\x04\x14", 5));
    quillon::test::TempDir out;
    // This is the same two-byte trim as for the base archive, applied before unzipping.
    quillon::test::WriteBytes(out / "n.zip", reply.substr(0, reply.size() - 2));
    quillon::cUnzip zip;
    zip.SetZipFile((out / "n.zip").string());
    zip.SetOverwriteExisting(true);
    zip.SetUnzipFolder(out.path().string());
    zip.Directory();
    EXPECT_EQ(zip.FileName(1), std::to_string(post.postId) + ".nzb");
    ASSERT_FALSE(zip.Unzip());
    const fs::path nzbPath = out / (std::to_string(post.postId) + ".nzb");
    const std::string nzb = quillon::test::ReadBytes(nzbPath);

    EXPECT_EQ(nzb.substr(nzb.size() - 8), "</nzb>\r\n");
    EXPECT_NE(nzb.find("<!-- Generated "), std::string::npos);
    EXPECT_NE(nzb.find("<segments>\r\n<segment bytes=\""), std::string::npos);
    EXPECT_NE(nzb.find("<group>alt.binaries.multimedia</group>"), std::string::npos);
    const std::vector<PostFile> files = Files(post);
    // The message id of the last file's last segment must appear as a segment's text. This shows
    // the NZB lists the final segment of the final file.
    const std::string lastId
        = MessageId(post.postId, static_cast<int>(files.size()), files.back().Segments(), files.back().Segments());
    EXPECT_NE(nzb.find(">" + lastId + "</segment>"), std::string::npos);

    const std::string dtd = std::string(QUILLON_TEST_DATA) + "/nzb/nzb-1.1.dtd";
    // DTD validation runs only when xmllint is installed and the DTD file exists; otherwise this
    // check is silently left out.
    if (std::system("xmllint --version >/dev/null 2>&1") == 0 && fs::exists(dtd)) {
        const std::string check = "xmllint --noout --dtdvalid '" + dtd + "' '" + nzbPath.string() + "' 2>/dev/null";
        EXPECT_EQ(std::system(check.c_str()), 0) << "the document follows the NZB 1.1 DTD";
    }
    EXPECT_EQ(Get("/vantor/FetchNzb.php?index=5&db=x&pdate=1&rpath=x&rnd=1").find("PK"), std::string::npos)
        << "an unknown post gets a text message";
}

TEST_F(StandinTest, GlobalSearchAnswersLinesThatCarryTheirGroup)
{
    const Post post = MakePost(SmallOptions().seed, Big(), 1);
    // The term is five characters of the title, starting after its first space, then lower-cased.
    // If the title had no space, npos + 1 wraps to 0 and the term would start at the beginning of
    // the title.
    const std::string word = post.title.substr(post.title.find(' ') + 1, 5);
    std::string term = word;
    std::transform(term.begin(), term.end(), term.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::vector<std::string> hits = Lines(Get("/vantor/GlobalTitleSearch.php?term=" + term + "&rnd=1"));
    ASSERT_FALSE(hits.empty());
    std::set<std::string> groups;
    for (const std::string& hit : hits) {
        // Each hit must carry a "::" separator, and its group is taken as the last ':' field. The
        // title in field 2 must contain the term, compared case-insensitively.
        ASSERT_NE(hit.find("::"), std::string::npos) << hit;
        const std::vector<std::string> fields = Split(hit, ':');
        groups.insert(fields.back());
        std::string title = fields[2];
        std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_NE(title.find(term), std::string::npos) << hit;
    }
    EXPECT_GT(groups.count("alt__binaries__multimedia"), 0u);
    // An empty term is expected to produce an empty reply.
    EXPECT_EQ(Get("/vantor/GlobalTitleSearch.php?term=&rnd=1"), "");
}

TEST_F(StandinTest, AdminHelpAdvertsAndLoaderFiles)
{
    // rfind with position 0 returns 0 only when the reply starts with the admin key.
    EXPECT_EQ(Get("/vantor/Admin/GetAdminStatus.php?key=SECRET-KEY&rnd=1").rfind("SECRET-KEY", 0), 0u);
    EXPECT_EQ(Get("/vantor/Admin/GetAdminStatus.php?key=OTHER&rnd=1"), "No");
    EXPECT_NE(Get("/vantor/Admin/UserGetHelp.php?rnd=1").find("\r\n"), std::string::npos);

    const std::string adds = Get("/vantor/admin/CatAddsZipFile.php?Rnd=1");
    // The adverts archive is expected byte for byte, without the two extra bytes that base and NZB
    // archives carry.
    EXPECT_EQ(adds, quillon::test::ReadBytes(data_->path() / "adds" / "Adds.zip")) << "sent without extra bytes";
    EXPECT_EQ(Get("/GetAddsZipFileSize.php"), std::to_string(adds.size()));
    EXPECT_EQ(Get("/Vantor/Software/Version.txt"), "1");
    const std::string program = Get("/vantor/software/GetUpdateFile.php?Rnd=1");
    EXPECT_EQ(program, quillon::test::ReadBytes(data_->path() / "software" / "Quillon.exe"));
    // The program file is expected to contain all 256 byte values. Any transfer that drops or
    // rewrites bytes such as zero or CR and LF would therefore show up here.
    EXPECT_EQ(std::set<char>(program.begin(), program.end()).size(), 256u) << "every byte value travels";
}

TEST(StandinProgram, HelpMentionsGenerate)
{
    const fs::path program = fs::path(QUILLON_BINARY_DIR) / "standin" / "quillon-standin";
    if (!fs::exists(program))
        GTEST_SKIP() << "quillon-standin is not built";
    // Runs the program's help command through a shell pipe. pclose returns its exit status, which
    // must be 0.
    FILE* pipe = ::popen((program.string() + " help").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // At most 4096 bytes are read, in a single fread, and resize trims the buffer to the byte
    // count actually read.
    std::string out(4096, '\0');
    out.resize(std::fread(out.data(), 1, out.size(), pipe));
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_NE(out.find("generate"), std::string::npos);
}

} // namespace
} // namespace standin
