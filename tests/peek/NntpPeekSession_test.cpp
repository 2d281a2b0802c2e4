/*
 * Tests NntpPeekSession, which logs on to a news server, asks for one article's body, has its yEnc
 * part decoded and stores the RAR listing or an end text in ProgramState. The Peek fixture plays
 * the window's part: it feeds server bytes to the session and records each returned action,
 * whether commands sent, messages shown, closes, or the timer being armed and stopped. It also
 * runs Decode actions itself through DecodePeekArticle and hands the result back via Decoded. A
 * FakeClock moved by hand drives the time-outs. Tests check that any split of the server's bytes
 * gives the same result, and that each way of ending closes exactly once.
 */
#include "peek/NntpPeekSession.h"
#include "peek/YencEncoder.h"
#include "peek/cDecoder.h"

#include "PeekFiles.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <random>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Kind = PeekAction::Kind;

// The listing of seektest.rar: two entries with their packed sizes.
constexpr const char* kSeektestListing = "stest1.txt-@-90|stest2.txt-@-2048|";

// A program folder's Tmp, the program-wide state and a session on a clock that moves by hand.
struct Peek {
    // state and clock are declared before session, so both are built before session's constructor
    // receives them.
    test::TempDir root;
    ProgramState state;
    test::FakeClock clock;
    NntpPeekSession session;
    std::vector<std::string> sent;
    std::vector<std::string> shown;
    int closes = 0;
    int decodes = 0;
    bool timerArmed = false;

    // quiet sets FileIndexRunning. The ending cases show that this suppresses ShowMessage actions
    // but not the stored result. The connect actions are taken at once, so a greeting can be read
    // right away.
    explicit Peek(std::string messageId = "<part1of9@example.invalid>", bool quiet = false)
        : session(state, { "derlan417", "tellind7" }, clock)
    {
        state.PeekMessageId = std::move(messageId);
        state.FileIndexRunning = quiet;
        Take(session.PeekerConnect());
    }

    void Take(const PeekActions& actions)
    {
        for (const PeekAction& action : actions) {
            switch (action.kind) {
            case Kind::Send:
                sent.push_back(action.text);
                break;
            case Kind::ShowMessage:
                shown.push_back(action.text);
                break;
            case Kind::Close:
                ++closes;
                break;
            // timerArmed reflects only the last arm or stop, not how many times the timer was
            // armed.
            case Kind::ArmTimeOut:
                timerArmed = true;
                break;
            case Kind::StopTimeOut:
                timerArmed = false;
                break;
            // Decoding runs at once and feeds back into Take, so actions returned by Decoded, such
            // as QUIT and Close, are handled within the same read.
            case Kind::Decode:
                ++decodes;
                Take(session.Decoded(DecodePeekArticle(action.text, root.path())));
                break;
            }
        }
    }
    void Read(std::string_view bytes) { Take(session.NntpReply(bytes)); }
    // The cuts must be ascending and within the string. Cuts {3, 10} on 20 bytes give reads of 3,
    // 7 and 10 bytes. An equal pair of cuts gives an empty read.
    void ReadInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts)
    {
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            Read(bytes.substr(from, cut - from));
            from = cut;
        }
        Read(bytes.substr(from));
    }
    // The time-out as the window's timer delivers it: after the clock moved on.
    void Wait(std::int64_t ms)
    {
        clock.Advance(ms);
        Take(session.TimeOut());
    }
};

std::string SeektestArticle()
{
    // Encoded as part 1 of 9 whose declared file size is nine times the archive, as the first part
    // of a larger post would be.
    const std::string rar = test::ReadBytes(test::LocalData("rar", "seektest.rar"));
    const std::string block = YencEncodePart(
        rar, { .name = "Some.Post.part01.rar", .part = 1, .total = 9, .fileSize = rar.size() * 9, .begin = 1 });
    return NntpBodyReply("<part1of9@example.invalid>", block);
}

// What a news server sends in one session, commands aside.
std::string RecordedExchange(const std::string& article)
{
    // Greeting, password request, logon success, the article, then the reply to QUIT.
    return "200 news.example.invalid InterNetNews NNRP server ready\r\n"
           "381 PASS required\r\n"
           "281 Authentication succeeded\r\n"
        + article + "205 Bye!\r\n";
}

// The only commands expected, in order: user, password, the body request, then QUIT.
const std::vector<std::string> kCommands
    = { "AUTHINFO user derlan417", "AUTHINFO pass tellind7", "BODY <part1of9@example.invalid>", "QUIT" };

// A listed article ends with one close, no message shown and the timer stopped.
void ExpectListed(const Peek& peek, const std::string& how)
{
    EXPECT_EQ(peek.state.PeekResult, kSeektestListing) << how;
    EXPECT_EQ(peek.sent, kCommands) << how;
    EXPECT_TRUE(peek.shown.empty()) << how;
    EXPECT_EQ(peek.closes, 1) << how;
    EXPECT_FALSE(peek.timerArmed) << how;
}

TEST(NntpPeekSession, EverySplitOfTheExchangeGivesTheSameResult)
{
    const std::string exchange = RecordedExchange(SeektestArticle());
    {
        Peek peek;
        peek.Read(exchange);
        ExpectListed(peek, "all in one read");
    }
    {
        Peek peek;
        for (char byte : exchange)
            peek.Read(std::string_view(&byte, 1));
        ExpectListed(peek, "one byte at a time");
    }
    std::mt19937 random(15);
    for (int round = 0; round < 40; ++round) {
        // Cuts from 1 to size−1 never make the first piece empty. Duplicate cuts give empty reads
        // in between, which the session must also accept.
        std::uniform_int_distribution<std::size_t> at(1, exchange.size() - 1);
        // Rounds use 1 to 12 cuts each.
        std::vector<std::size_t> cuts(1 + round % 12);
        for (std::size_t& cut : cuts)
            cut = at(random);
        std::sort(cuts.begin(), cuts.end());
        Peek peek;
        peek.ReadInPieces(exchange, cuts);
        ExpectListed(peek, "random split round " + std::to_string(round));
    }
}

TEST(NntpPeekSession, EverySingleCutPointOfTheLogonAndTheArticleEnd)
{
    // Each cut point near the interesting places: inside the greeting, its line end, the
    // status line of the 222 and the closing "." line.
    const std::string article = SeektestArticle();
    const std::string exchange = RecordedExchange(article);
    // The article reply starts at its 222 status line, so its end lies one article length further
    // on.
    const std::size_t articleStart = exchange.find("222 ");
    const std::size_t articleEnd = articleStart + article.size();
    std::vector<std::size_t> points;
    // Covers every cut from the greeting up to 40 bytes into the article, then every cut through
    // the last 12 bytes of the article and the reply to QUIT.
    for (std::size_t i = 1; i < articleStart + 40; ++i)
        points.push_back(i);
    for (std::size_t i = articleEnd - 12; i < exchange.size(); ++i)
        points.push_back(i);
    for (std::size_t point : points) {
        Peek peek;
        peek.ReadInPieces(exchange, { point });
        ExpectListed(peek, "cut at " + std::to_string(point));
    }
}

TEST(NntpPeekSession, GreetingTogetherWithASecondLineStillLogsOn)
{
    Peek peek;
    // A second, multi-line reply in the same read as the greeting does not stop the logon. Only
    // the user command is sent, and the session stays in LogonSent.
    peek.Read("200 server ready\r\n100 stray line\r\nhelp text\r\n.\r\n");
    ASSERT_EQ(peek.sent.size(), 1u);
    EXPECT_EQ(peek.sent[0], "AUTHINFO user derlan417");
    EXPECT_EQ(peek.session.State(), PeekState::LogonSent);
}

TEST(NntpPeekSession, ArticleWholeInItsFirstReadAndArticleWithStatusLineAlone)
{
    const std::string article = SeektestArticle();
    // The status line keeps its CRLF, so the second read starts exactly at the data.
    const std::string statusLine = article.substr(0, article.find("\r\n") + 2);
    for (bool statusAlone : { false, true }) {
        Peek peek;
        peek.Read("200 ready\r\n");
        peek.Read("381 more\r\n");
        peek.Read("281 ok\r\n");
        if (statusAlone) {
            peek.Read(statusLine);
            // After the status line alone the session waits for the rest of the reply.
            EXPECT_EQ(peek.session.State(), PeekState::Collecting);
            peek.Read(article.substr(statusLine.size()));
        } else {
            peek.Read(article);
        }
        EXPECT_EQ(peek.state.PeekResult, kSeektestListing) << statusAlone;
    }
}

TEST(NntpLineReader, KeepsStuffedLinesAndEndsOnlyAtTheDotLine)
{
    // ".." at a line start is a data line (the article decoder undoes the stuffing), "." alone
    // ends the reply; a status line that announces no more lines stands alone.
    NntpLineReader reader;
    std::vector<NntpReplyText> replies;
    // The data lines "...x" and ".." come back as received, and only the lone "." ends the 222
    // reply.
    reader.Feed("222 0 <a@b>\r\n...x\r\n..\r\nlast\r\n.\r\n430 no\r\n", replies);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].code, 222);
    EXPECT_EQ(replies[0].text, "222 0 <a@b>\r\n...x\r\n..\r\nlast\r\n.\r\n");
    EXPECT_EQ(replies[1].code, 430);
    // statusLine holds the line without its CRLF.
    EXPECT_EQ(replies[1].statusLine, "430 no");
}

TEST(NntpPeekSession, DataWhoseLinesStartWithDotsListsByteForByte)
{
    // Bytes 0x04 encode to "."; after the archive they put "..." (two data dots, stuffed) at
    // line starts on the wire. Undoing the stuffing twice would lose bytes and fail the checksum.
    const std::string rar = test::ReadBytes(test::LocalData("rar", "seektest.rar")) + std::string(64, '\x04');
    // A line length of 2 makes the trailing encoded dots fall at many line starts.
    const std::string block = YencEncodePart(rar, { .name = "dots.rar", .lineLength = 2 });
    const std::string article = NntpBodyReply("<d@x>", block);
    // Confirms that the encoded article really holds a stuffed "..." line, so the test exercises
    // that case.
    ASSERT_NE(article.find("\r\n...\r\n"), std::string::npos);
    Peek peek("<d@x>");
    peek.Read("200 ready\r\n381 more\r\n281 ok\r\n" + article);
    EXPECT_EQ(peek.state.PeekResult, kSeektestListing);
}

struct EndCase {
    const char* what;
    std::string serverSays;
    bool quiet;
    const char* result;
    std::vector<std::string> shown;
};

TEST(NntpPeekSession, EndingsOtherThanAListing)
{
    const std::string logon = "200 ready\r\n381 more\r\n281 ok\r\n";
    const std::string plain = NntpBodyReply("<x@y>", "just some text\r\n");
    const std::string password = NntpBodyReply("<x@y>",
        YencEncodePart(test::ReadBytes(test::LocalData("rar", "test_read_format_rar_encryption_header.rar")),
            { .name = "secret.part01.rar" }));
    // The last case shows that "-@-" in a server's text is changed to "- @ -", so no end text can
    // be mistaken for a listing. The check after the loop asserts this for every case.
    const EndCase cases[] = {
        { "430 ends at once with the server's text", logon + "430 No Such Article\r\n", false, "430 No Such Article",
            { "430 No Such Article" } },
        { "502 at logon", "200 ready\r\n381 more\r\n502 Authentication refused\r\n", false,
            "502 Authentication refused", { "502 Authentication refused" } },
        { "502 greeting", "502 You have no permission to talk\r\n", false, "502 You have no permission to talk",
            { "502 You have no permission to talk" } },
        { "481 after the password", "200 ready\r\n381 more\r\n481 Bad password\r\n", false, "481 Bad password",
            { "481 Bad password" } },
        { "502 in quiet mode shows nothing", "200 ready\r\n381 more\r\n502 refused\r\n", true, "502 refused", {} },
        { "no yEnc data", logon + plain, false, "Failed", { "Failed" } },
        { "no yEnc data, quiet", logon + plain, true, "Failed", {} },
        { "password", logon + password, false, "PWD", { kPasswordText } },
        { "reply text holding the listing marker", logon + "430 gone-@-away\r\n", true, "430 gone- @ -away", {} },
    };
    for (const EndCase& c : cases) {
        Peek peek("<x@y>", c.quiet);
        peek.Read(c.serverSays);
        // The stored result is the server's status line, "Failed" or "PWD", whether or not quiet
        // mode hides the message.
        EXPECT_EQ(peek.state.PeekResult, c.result) << c.what;
        EXPECT_EQ(peek.shown, c.shown) << c.what;
        EXPECT_EQ(peek.closes, 1) << c.what;
        EXPECT_FALSE(peek.timerArmed) << c.what;
        EXPECT_TRUE(peek.session.Finished()) << c.what;
        EXPECT_EQ(peek.state.PeekResult.find("-@-"), std::string::npos) << c.what;
    }
}

TEST(NntpPeekSession, TimeOutAfterFifteenSecondsOnTheClock)
{
    struct Case {
        const char* what;
        std::string serverSays;
        bool quiet;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        { "silent server", "", false, { kNoResponseText } },
        { "logon never answered", "200 ready\r\n", false, { kNoResponseText } },
        { "no final dot line", "200 ready\r\n381 more\r\n281 ok\r\n222 0 <x@y>\r\ndata\r\n", false,
            { kNoResponseText } },
        { "quiet mode", "200 ready\r\n", true, {} },
    };
    for (const Case& c : cases) {
        Peek peek("<x@y>", c.quiet);
        peek.Read(c.serverSays);
        peek.Wait(14999); // a timer that fires early re-arms for the rest
        EXPECT_TRUE(peek.state.PeekResult.empty()) << c.what;
        EXPECT_TRUE(peek.timerArmed) << c.what;
        peek.Wait(1);
        // 14999 + 1 ms reaches the 15-second limit, and the session ends with the no-response
        // text.
        EXPECT_EQ(peek.state.PeekResult, kNoResponseText) << c.what;
        EXPECT_EQ(peek.shown, c.shown) << c.what;
        EXPECT_EQ(peek.closes, 1) << c.what;
        // A timer that fires after the end causes no second close.
        peek.Wait(20000);
        EXPECT_EQ(peek.closes, 1) << c.what << ": a finished session does nothing more";
    }
}

TEST(NntpPeekSession, LostConnectionEndsAtOnce)
{
    Peek peek;
    peek.Read("200 ready\r\n");
    // After the connection is lost, a later reply triggers nothing: only the user command sent
    // after the greeting remains.
    peek.Take(peek.session.ConnectionLost());
    EXPECT_EQ(peek.state.PeekResult, kNoResponseText);
    EXPECT_EQ(peek.closes, 1);
    peek.Read("381 more\r\n");
    EXPECT_EQ(peek.sent.size(), 1u);
}

TEST(NntpPeekSession, RepliesAreDroppedWhileTheProgramCloses)
{
    Peek peek;
    // While the program unloads, replies are dropped, not kept for later. After the flag clears,
    // the next greeting sends exactly one command.
    peek.state.IsUnloading = true;
    peek.Read("200 ready\r\n");
    EXPECT_TRUE(peek.sent.empty());
    peek.state.IsUnloading = false;
    peek.Read("200 ready\r\n");
    EXPECT_EQ(peek.sent.size(), 1u);
    // UnloadMe sends QUIT, leaves a non-empty result and closes once.
    peek.Take(peek.session.UnloadMe());
    EXPECT_EQ(peek.sent.back(), "QUIT");
    EXPECT_FALSE(peek.state.PeekResult.empty());
    EXPECT_EQ(peek.closes, 1);
}

TEST(GetPeekerId, FindsSegmentOneWhereverItStands)
{
    struct Case {
        const char* what;
        const char* element;
        const char* id;
    };
    // Segment 1 is found in any position. Entity-escaped ampersands are decoded, and the id is
    // wrapped in angle brackets. Number 11 does not match 1, and a missing segment 1 gives an
    // empty id.
    const Case cases[] = {
        { "first of two",
            R"(subject="x"><segments><segment bytes="5" number="1">a1@b</segment>)"
            R"(<segment bytes="5" number="2">a2@b</segment></segments></file>)",
            "<a1@b>" },
        { "listed second",
            R"(<segment bytes="5" number="2">a2@b</segment><segment bytes="5" number="1">a1@b</segment>)", "<a1@b>" },
        { "escaped ampersand", R"(<segment bytes="5" number="1">Q&amp;A.12@host</segment>)", "<Q&A.12@host>" },
        { "hex-escaped ampersand", R"(<segment bytes="5" number="1">Q&#x26;A@host</segment>)", "<Q&A@host>" },
        { "no segment one", R"(<segment bytes="5" number="2">a2@b</segment>)", "" },
        { "no segments at all", R"(<file poster="p" subject="s"></file>)", "" },
        { "segment 11 is not 1", R"(<segment bytes="5" number="11">a11@b</segment>)", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPeekerId(c.element), c.id) << c.what;
}

TEST(NntpPeekSession, EscapedAmpersandIsSentPlain)
{
    // The id decoded by GetPeekerId reaches the BODY command with a plain ampersand.
    Peek peek(GetPeekerId(R"(<segment bytes="5" number="1">Q&amp;A@host</segment>)"));
    peek.Read("200 ready\r\n381 more\r\n281 ok\r\n");
    ASSERT_EQ(peek.sent.size(), 3u);
    EXPECT_EQ(peek.sent[2], "BODY <Q&A@host>");
}

} // namespace
} // namespace quillon
