/*
 * Checks the file index built for a post. It covers picking the first segment of each RAR volume
 * from the NZB, reading folder names out of archive peek results, the stored text, and the whole
 * CreateFileIndex run with fake fetch and peek functions. IndexRun wires those fakes to its own
 * fields. A test sets nzb and results, calls Create, then checks what was peeked, whether the
 * running flag was set at each peek, and what the recording queue received.
 */
#include "nzb/FileIndex.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace quillon {
namespace {

std::string Entry(const std::string& name, const std::vector<std::pair<int, std::string>>& segments)
{
    std::string entry = "<file poster=\"p\" date=\"1\" subject=\"&quot;" + name
        + "&quot; yEnc (1/2)\">\r\n<groups>"
          "<group>alt.binaries.x</group></groups>\r\n<segments>\r\n";
    for (const auto& [number, id] : segments)
        entry += "<segment bytes=\"100\" number=\"" + std::to_string(number) + "\">" + id + "</segment>\r\n";
    return entry + "</segments>\r\n</file>\r\n";
}

TEST(FileIndex, FirstRarSegmentIdOfEachKindOfFile)
{
    struct Case {
        std::string entry;
        std::string id;
    };
    // The id comes back in angle brackets with entities decoded, "&amp;" and "&#x26;" both
    // becoming "&". Segment 1 is chosen even when listed after segment 2, and an entry without
    // segment 1 gives an empty id.
    const std::vector<Case> cases {
        { Entry("movie.part01.rar", { { 2, "b@x" }, { 1, "a&amp;b&#x26;c@x" } }), "<a&b&c@x>" },
        { Entry("movie.R00", { { 1, "r00@x" } }), "<r00@x>" },
        { Entry("movie.vol01+02.par2", { { 1, "par@x" } }), "" }, // ".r" is not followed by a digit...
        { Entry("movie.part01.rar.vol0+1.par2", { { 1, "vol@x" } }), "" }, // ...and a recovery volume is skipped
        { Entry("movie.zip", { { 1, "zip@x" } }), "" },
        { Entry("movie.rar", { { 2, "two@x" }, { 11, "eleven@x" } }), "" }, // no segment 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstRarSegmentId(c.entry), c.id) << c.entry;
}

TEST(FileIndex, FoldersFromPeekResults)
{
    struct Case {
        std::vector<std::string> results;
        std::vector<std::string> folders;
    };
    // A result is a '|'-separated list of "path-@-size" items. The expected folders are the folder
    // part of each path with a last folder named like "CD1" or "cd3" dropped, so
    // "Set\Disc\cd3\f.mkv" gives "Set\Disc". A folder already listed is not added twice, and names
    // are compared whole, so "A" and "AB" are both kept.
    const std::vector<Case> cases {
        { { "Movie\\CD1\\a.avi-@-100|", "Movie\\CD2\\b.avi-@-200|" }, { "Movie" } },
        { { "a.avi-@-100|", "PWD", "Failed", "x\\y" }, {} }, // root entry, password, failure, no "-@-"
        { { "AB\\x.avi-@-1|", "A\\y.avi-@-1|", "A\\z.avi-@-1|" }, { "AB", "A" } },
        { { "A\\y.avi-@-1|", "AB\\x.avi-@-1|" }, { "A", "AB" } },
        { { "Set\\Disc\\cd3\\f.mkv-@-1|Other\\g.nfo-@-2|" }, { "Set\\Disc", "Other" } },
    };
    for (const Case& c : cases) {
        std::vector<std::string> folders;
        for (const std::string& result : c.results)
            AddPeekedFolder(folders, result);
        EXPECT_EQ(folders, c.folders) << c.results.front();
    }
    // The header names the title, then each folder follows on its own CRLF line, ending with an
    // empty line.
    EXPECT_EQ(FileIndexText("T", { "A", "B" }),
        "File List For T\r\n\r\nThis File List is auto generated, it may be incompete.\r\n\r\nA\r\nB\r\n\r\n");
}

struct IndexRun {
    test::TempDir dir;
    std::string nzb;
    std::map<std::string, std::string> results; // message id -> peek result
    std::vector<std::string> peeked;
    // Holds state.FileIndexRunning as seen at each peek, to show the flag stays set for the whole
    // run.
    std::vector<bool> runningDuringPeek;
    RecordingAdminQueue queue;
    ProgramState state;

    std::optional<FileIndexOutcome> Create()
    {
        FileIndexPost post { {}, "The Post" };
        post.item.RemotePostId = "1010001405";
        post.item.RemoteGroupName = "alt__binaries__multimedia";
        const FetchNzbFunction fetch = [this](std::string_view db, std::string_view index, std::string_view,
                                           std::string_view, std::string_view) {
            EXPECT_EQ(db, "alt__binaries__multimedia");
            EXPECT_EQ(index, "1010001405");
            const auto path = dir / "The Post.Nzb";
            test::WriteBytes(path, nzb);
            return FetchedNzb { path.string(), {} };
        };
        const ArchivePeek peek = [this](std::string_view id) {
            peeked.emplace_back(id);
            runningDuringPeek.push_back(state.FileIndexRunning);
            // operator[] gives an empty result for any id the test did not list.
            return results[std::string(id)];
        };
        return CreateFileIndex(post, fetch, peek, queue, state, Runtime {});
    }
};

TEST(FileIndex, EveryVolumeIsPeekedAndTheTextStoredForThePost)
{
    IndexRun run;
    run.nzb = "<nzb>\r\n" + Entry("m.part01.rar", { { 1, "v1@x" } }) + Entry("m.part02.rar", { { 1, "v2@x" } })
        + Entry("m.par2", { { 1, "p@x" } }) + Entry("m.part03.rar", { { 1, "v3@x" } }) + "</nzb>\r\n";
    run.results
        = { { "<v1@x>", "Movie\\CD1\\a.avi-@-1|" }, { "<v2@x>", "PWD" }, { "<v3@x>", "Movie\\CD2\\b.avi-@-2|" } };
    const std::optional<FileIndexOutcome> outcome = run.Create();
    ASSERT_TRUE(outcome);
    // The par2 entry is never peeked; the three RAR volumes are peeked in document order. "PWD"
    // adds no folder and both CD folders reduce to "Movie", so a single NFO holding FileIndexText
    // is queued under the post's group and id.
    EXPECT_EQ(run.peeked, (std::vector<std::string> { "<v1@x>", "<v2@x>", "<v3@x>" }));
    EXPECT_EQ(run.runningDuringPeek, (std::vector<bool> { true, true, true }));
    EXPECT_FALSE(run.state.FileIndexRunning);
    EXPECT_EQ(outcome->folders, (std::vector<std::string> { "Movie" }));
    ASSERT_EQ(run.queue.Nfos().size(), 1u);
    EXPECT_EQ(run.queue.Nfos()[0],
        (RecordingAdminQueue::Nfo {
            "alt__binaries__multimedia", "1010001405", FileIndexText("The Post", { "Movie" }) }));
}

TEST(FileIndex, NothingStoredWithoutRarVolumesOrFolders)
{
    IndexRun zipOnly;
    zipOnly.nzb = "<nzb>" + Entry("a.zip", { { 1, "z@x" } }) + Entry("a.vol00+1.par2", { { 1, "p@x" } }) + "</nzb>";
    const auto outcome = zipOnly.Create();
    ASSERT_TRUE(outcome);
    // Zip and par2 entries give nothing to peek. An outcome still comes back, but nothing is
    // stored or queued.
    EXPECT_TRUE(zipOnly.peeked.empty());
    EXPECT_FALSE(outcome->stored);
    EXPECT_TRUE(zipOnly.queue.Nfos().empty());

    IndexRun rootOnly;
    rootOnly.nzb = Entry("a.rar", { { 1, "r@x" } });
    // A peek that finds only files at the archive root gives no folder, so nothing is stored.
    rootOnly.results = { { "<r@x>", "a.avi-@-5|" } };
    EXPECT_FALSE(rootOnly.Create()->stored);
    EXPECT_TRUE(rootOnly.queue.Nfos().empty());

    RecordingAdminQueue queue;
    ProgramState state;
    // No post, or a fetch that returns an error text instead of a path, gives no outcome at all.
    EXPECT_FALSE(CreateFileIndex(std::nullopt, nullptr, nullptr, queue, state, Runtime {}));
    const FetchNzbFunction noDocument = [](auto, auto, auto, auto, auto) { return FetchedNzb { {}, "Error" }; };
    EXPECT_FALSE(CreateFileIndex(FileIndexPost {}, noDocument, nullptr, queue, state, Runtime {}));
}

} // namespace
} // namespace quillon
