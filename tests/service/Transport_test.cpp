// The HTTP transport against the stand-in service on loopback.
#include "base/HttpEngine.h"
#include "base/Log.h"
#include "loader/LoaderService.h"
#include "service/CurlEngine.h"
#include "service/UrlBuilder.h"
#include "service/clsXml.h"
#include "service/iNetComms.h"

#include "support/FakeClock.h"
#include "support/Standin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

namespace quillon {
namespace {

using standin::Fault;
using standin::FaultKind;
using standin::Reply;
using standin::Request;
using test::FakeClock;
using test::RunningStandin;

class TransportTest : public ::testing::Test {
protected:
    // Every test starts from DefaultRuntime, with the event pump replaced by a counter and log
    // output captured into logged_.
    void SetUp() override
    {
        runtime_ = DefaultRuntime();
        runtime_.pumpEvents = [this] { ++pumps_; };
        // SetLogSink returns the sink it replaced. Keeping it lets TearDown put it back, so later
        // tests do not write into this fixture's vector after it is gone.
        previousSink_ = SetLogSink([this](std::string_view line) { logged_.emplace_back(line); });
    }
    void TearDown() override { SetLogSink(previousSink_); }

    std::string Url(std::string_view path) const { return ServiceUrl(standin_.Host(), path); }

    RunningStandin standin_;
    Runtime runtime_;
    int pumps_ = 0;
    std::vector<std::string> logged_;
    LogSink previousSink_;
};

TEST_F(TransportTest, GetDataGivesUpAfterTwoSecondsWithoutPause)
{
    // The 2500 ms delay is longer than the 2000 ms limit, so the GET must give up before any
    // reply.
    standin_->RouteAny("/slow.php", [](const Request&) { return Reply { "late" }; });
    standin_->InjectFault("/slow.php", Fault { FaultKind::Delay, 2500, 1 });
    // No FakeClock is installed here, so the limit is measured in real time.
    const auto start = std::chrono::steady_clock::now();
    clsXml xml(runtime_);
    // The spaces around the address check that GetDataAsString trims it before use. Url() later
    // shows the trimmed form.
    EXPECT_EQ(xml.GetDataAsString("  " + Url("/slow.php") + " "), "");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(2000));
    // The upper bound stays below the 2500 ms delay, so a pass means the limit ended the wait, not
    // the reply arriving.
    EXPECT_LT(elapsed, std::chrono::milliseconds(2450));
    EXPECT_EQ(xml.Url(), Url("/slow.php")) << "Url keeps the last GET address, trimmed";
    // pumps_ is counted by the fixture's pumpEvents, which shows the wait keeps handing control
    // back rather than blocking.
    EXPECT_GT(pumps_, 20) << "window events keep running while the request waits";
    ASSERT_EQ(standin_->LogFor("/slow.php").size(), 1u);
    // GetDataAsString sends no Content-Type header, unlike SubmitDataAsString below.
    EXPECT_TRUE(standin_->LogFor("/slow.php")[0].Header("Content-Type").empty()) << "GetDataAsString sends no header";
}

TEST_F(TransportTest, SubmitSendsFormHeadersAndBodyAndReturnsReply)
{
    // The handler echoes the posted body, so the return value proves the reply comes back
    // unchanged.
    standin_->RouteAny("/echo.php", [](const Request& r) { return Reply { "got:" + r.body }; });
    clsXml xml(runtime_);
    EXPECT_EQ(xml.SubmitDataAsString(Url("/echo.php"), "a=1&b=2"), "got:a=1&b=2");
    const auto log = standin_->LogFor("/echo.php");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[0].Header("Content-Encoding"), "text/html");
    EXPECT_TRUE(xml.Url().empty()) << "only GetDataAsString sets Url";
}

// Long limits are driven by a clock that moves a second each time window events run.
TEST_F(TransportTest, LimitsEndWhenElapsedIsStrictlyGreater)
{
    // Each case pairs a call with the number of pumps it takes before its limit ends it and the
    // total sleep FakeClock records.
    struct Case {
        const char* name;
        std::function<std::string(clsXml&, const std::string&)> call;
        int expectedPumps;
        std::int64_t expectedSleep;
    };
    // At 1000 ms per pump, a 2000 ms limit ends on the third pump: elapsed 1000 and 2000 are not
    // greater than 2000, but 3000 is. Likewise 15000 gives 16 pumps and 10000 gives 11.
    const Case cases[] = {
        { "GetDataAsString 2000", [](clsXml& x, const std::string& u) { return x.GetDataAsString(u); }, 3, 0 },
        { "SubmitDataAsString 15000", [](clsXml& x, const std::string& u) { return x.SubmitDataAsString(u, ""); }, 16,
            0 },
        { "endpoint 10000 with pause",
            [](clsXml& x, const std::string& u) {
                PolledRequest r;
                r.url = u;
                r.limitMs = 10000;
                // Only this polled Send case expects sleep on the clock, 10 in total. The other
                // two expect none.
                return x.Send(r);
            },
            11, 10 },
    };
    standin_->RouteAny("/never.php", [](const Request&) { return Reply { "too late" }; });
    for (const Case& c : cases) {
        // The fault is injected inside the loop so each case meets a delayed reply. The fake limit
        // ends each call before the 1500 real ms pass.
        standin_->InjectFault("/never.php", Fault { FaultKind::Delay, 1500, 1 });
        // A fresh clock and counter per case, so pumps and Slept start from zero.
        FakeClock clock;
        int pumps = 0;
        runtime_.clock = &clock;
        runtime_.pumpEvents = [&] {
            ++pumps;
            clock.Advance(1000);
        };
        // clsXml is built only after the clock and pump for this case are installed in runtime_.
        clsXml xml(runtime_);
        EXPECT_EQ(c.call(xml, Url("/never.php")), "") << c.name;
        EXPECT_EQ(pumps, c.expectedPumps) << c.name;
        EXPECT_EQ(clock.Slept(), c.expectedSleep) << c.name;
    }
}

TEST_F(TransportTest, RequestsWithoutALimitEndAfterThirtySecondsWithNothingReceived)
{
    // All three entry points get no limit of their own and must still stop once the fake clock
    // passes thirty seconds.
    struct Case {
        const char* name;
        std::function<std::string(const Runtime&, const std::string&)> call;
    };
    const Case cases[] = {
        { "whole-URL download", [](const Runtime& r, const std::string& u) { return GetUrlContent(r, u); } },
        { "polled, no limit",
            [](const Runtime& r, const std::string& u) {
                PolledRequest request;
                request.url = u;
                return clsXml(r).Send(request);
            } },
        { "polled, synchronous",
            [](const Runtime& r, const std::string& u) {
                PolledRequest request;
                request.url = u;
                request.synchronous = true;
                return clsXml(r).Send(request);
            } },
    };
    standin_->RouteAny("/stall.php", [](const Request&) { return Reply { "far too late" }; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 4000 ms real delay exceeds the 3000 ms bound checked below, so an empty reply within
        // that bound must come from the fake clock.
        standin_->InjectFault("/stall.php", Fault { FaultKind::Delay, 4000, 1 });
        FakeClock clock;
        runtime_.clock = &clock;
        // The non-synchronous calls also move the clock whenever they pump events.
        runtime_.pumpEvents = [&clock] { clock.Advance(1000); };
        // The synchronous request lets no events run: its clock moves on by itself.
        std::atomic<bool> done { false };
        // The ticker advances 1000 ms every 5 real ms, so 30000 fake ms pass in about 150 ms of
        // real time even when nothing pumps.
        std::thread ticker([&] {
            while (!done) {
                clock.Advance(1000);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = c.call(runtime_, Url("/stall.php"));
        // done has to be set before join, or the ticker never leaves its loop.
        done = true;
        ticker.join();
        EXPECT_EQ(reply, "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
        // TickMs of at least 30000 shows the request waited the full thirty seconds by the fake
        // clock.
        EXPECT_GE(clock.TickMs(), 30000);
    }
}

TEST_F(TransportTest, RepliesLargerThanTheirCapGiveNothing)
{
    // Caps are inclusive. With a 300000-byte body, a cap of size - 1 gives "" and a cap of exactly
    // size gives the whole body.
    const std::string body(300000, 'b');
    standin_->RouteAny("/big.php", [body](const Request&) { return Reply { body }; });
    EXPECT_EQ(GetUrlContent(runtime_, Url("/big.php"), body.size() - 1), "");
    EXPECT_EQ(GetUrlContent(runtime_, Url("/big.php"), body.size()), body);
    PolledRequest request;
    request.url = Url("/big.php");
    // The same all-or-nothing rule holds for maxBytes on a polled Send.
    request.maxBytes = 1000;
    EXPECT_EQ(clsXml(runtime_).Send(request), "");
    request.maxBytes = body.size();
    EXPECT_EQ(clsXml(runtime_).Send(request), body);
}

TEST_F(TransportTest, ErrorPagesAndEmptyRepliesComeBackAsText)
{
    standin_->RouteAny("/page.php", [](const Request&) { return Reply { "normal" }; });
    clsXml xml(runtime_);
    standin_->InjectFault("/page.php", Fault { FaultKind::NotFoundPage, 0, 1 });
    // A 404 page comes back as its text rather than as "".
    EXPECT_NE(xml.GetDataAsString(Url("/page.php")).find("404 Not Found"), std::string::npos);
    standin_->InjectFault("/page.php", Fault { FaultKind::ServerErrorPage, 0, 1 });
    EXPECT_NE(GetUrlContent(runtime_, Url("/page.php")).find("500 Internal Server Error"), std::string::npos);
    standin_->InjectFault("/page.php", Fault { FaultKind::EmptyBody, 0, 1 });
    // An empty body reads as "". The GET after it gets "normal", showing the faults injected above
    // have been used up.
    EXPECT_EQ(xml.SubmitDataAsString(Url("/page.php"), ""), "");
    EXPECT_EQ(xml.GetDataAsString(Url("/page.php")), "normal");
}

TEST_F(TransportTest, BinaryDownloadRoundTripsWithProgress)
{
    // The fixed pattern includes NUL bytes (index 0 gives 0). The round trip shows nothing stops
    // at a zero byte or treats the data as text.
    std::string binary(300000, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 7919) >> 3);
    standin_->Route("GET", "/file.bin", [&binary](const Request&) {
        return Reply { binary, "application/octet-stream" };
    });

    std::vector<std::size_t> pieces;
    int resets = 0;
    // advance receives each piece's byte count. reset must fire once for the download.
    runtime_.progress.advance = [&](std::size_t n) { pieces.push_back(n); };
    runtime_.progress.reset = [&] { ++resets; };
    EXPECT_EQ(GetUrlContent(runtime_, Url("/file.bin")), binary);
    // The pieces add up to the whole file, and none is larger than kUrlReadPiece.
    EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), std::size_t { 0 }), binary.size());
    EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), kUrlReadPiece);
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(standin_->LogFor("/file.bin").size(), 1u);
    // The download asks the server for an uncached copy.
    EXPECT_EQ(standin_->LogFor("/file.bin")[0].Header("Cache-Control"), "no-cache");
}

TEST_F(TransportTest, BrokenConnectionsFailSoftly)
{
    standin_->Route("GET", "/cut.bin", [](const Request&) { return Reply { std::string(100000, 'x') }; });
    standin_->InjectFault("/cut.bin", Fault { FaultKind::TruncatedBody, 0, 1 });
    // A truncated body still returns whatever arrived, which is shorter than the 100000 bytes
    // sent. A reset connection returns "".
    const std::string partial = GetUrlContent(runtime_, Url("/cut.bin"));
    EXPECT_LT(partial.size(), 100000u);
    standin_->InjectFault("/cut.bin", Fault { FaultKind::ResetConnection, 0, 1 });
    EXPECT_EQ(GetUrlContent(runtime_, Url("/cut.bin")), "");
    clsXml xml(runtime_);
    standin_->InjectFault("/cut.bin", Fault { FaultKind::ResetConnection, 0, 1 });
    EXPECT_EQ(xml.GetDataAsString(Url("/cut.bin")), "");

    // Nothing listens there, and a URL the library cannot use: "" and a log line, never a throw.
    EXPECT_EQ(GetUrlContent(runtime_, "http://127.0.0.1:1/IsAvaliable.php"), "");
    EXPECT_EQ(xml.GetDataAsString("http://[not a url/"), "");
    // The failed requests above report through the log sink installed in SetUp.
    EXPECT_GE(logged_.size(), 3u);
}

TEST_F(TransportTest, ReachabilityNeedsExactlyYes)
{
    EXPECT_TRUE(IsAvaliable(runtime_, standin_.Host()));
    // A trailing CR LF or a lower-case reply both fail, so the reply must be exactly Yes.
    standin_->RouteAny("/IsAvaliable.php", [](const Request&) { return Reply { "Yes\r\n" }; });
    EXPECT_FALSE(IsAvaliable(runtime_, standin_.Host()));
    standin_->RouteAny("/IsAvaliable.php", [](const Request&) { return Reply { "yes" }; });
    EXPECT_FALSE(IsAvaliable(runtime_, standin_.Host()));
    // A host with no listener counts as unavailable instead of raising an error.
    EXPECT_FALSE(IsAvaliable(runtime_, "127.0.0.1:1"));
    ASSERT_FALSE(standin_->LogFor("/IsAvaliable.php").empty());
    EXPECT_EQ(standin_->LogFor("/IsAvaliable.php")[0].query, "") << "the probe carries no token";
}

TEST_F(TransportTest, LoaderProbesUseTheirOwnAddresses)
{
    FakeClock clock;
    // At noon RandomString gives 2209118400, as the RandomString test shows, and that value
    // appears as rnd in the probe's query.
    clock.SetSecondsOfDay(12 * 3600);
    runtime_.clock = &clock;
    EXPECT_EQ(LoaderIsAvaliable(runtime_, standin_.Host()), "Yes");
    // This probe uses a lower-case path, distinct from the one IsAvaliable requests.
    const auto log = standin_->LogFor("/isAvaliable.php");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].query, "&rnd=2209118400");

    // With the clock cleared, the second probe still works. It succeeds on any HTML reply and is
    // sent as a POST.
    runtime_.clock = nullptr;
    standin_->RouteAny("/home", [](const Request&) { return Reply { "<html/>" }; });
    EXPECT_TRUE(IsYahooAvaliable(runtime_, Url("/home")));
    EXPECT_EQ(standin_->LogFor("/home").at(0).method, "POST");
    EXPECT_FALSE(IsYahooAvaliable(runtime_, "http://127.0.0.1:1/"));
}

TEST_F(TransportTest, QueryValuesArriveIntact)
{
    // Reserved characters, spaces, percent and hash signs, multibyte and non-UTF-8 bytes must each
    // reach the handler unchanged after ServiceUrl encodes them.
    const std::string values[] = { "a&b=c", "two words", "100% #1", "caf\xc3\xa9 \xe9t\xe9", "+plus/slash?" };
    standin_->RouteAny("/q.php", [](const Request& r) { return Reply { r.Param("term") + "|" + r.Param("rnd") }; });
    clsXml xml(runtime_);
    for (const std::string& value : values) {
        // Each key carries its own ? or & separator, and ServiceUrl encodes only the values.
        const std::string url = ServiceUrl(standin_.Host(), "/q.php", { { "?term=", value }, { "&rnd=", "42" } });
        EXPECT_EQ(xml.SubmitDataAsString(url, ""), value + "|42") << url;
    }
}

TEST(RandomString, CountsDownFromMidnight)
{
    FakeClock clock;
    // Each expected value is 2209161600 minus the seconds since midnight: 43200 gives 2209118400,
    // 86399 gives 2209075201, 3661 gives 2209157939.
    const std::pair<int, const char*> cases[]
        = { { 0, "2209161600" }, { 12 * 3600, "2209118400" }, { 86399, "2209075201" }, { 3661, "2209157939" } };
    for (const auto& [seconds, expected] : cases) {
        clock.SetSecondsOfDay(seconds);
        EXPECT_EQ(RandomString(clock), expected) << seconds;
    }
}

TEST(PercentEncode, KeepsUnreservedAndEncodesEveryOtherByte)
{
    EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(PercentEncode("a b&c=d#e%f"), "a%20b%26c%3Dd%23e%25f");
    // The explicit length keeps the embedded NUL, which encodes as %00. Hex digits come out upper
    // case.
    EXPECT_EQ(PercentEncode(std::string("\xff\x00/", 3)), "%FF%00%2F");
    // The dots in a.b.x are unreserved, so the value passes through unescaped.
    EXPECT_EQ(
        ServiceUrl("h:1", "/p.php", { { "?cat=", "a.b.x" }, { "&rnd=", "9" } }), "http://h:1/p.php?cat=a.b.x&rnd=9");
}

} // namespace
} // namespace quillon
