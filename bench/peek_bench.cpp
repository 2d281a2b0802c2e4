// A whole archive peek (connect, logon, BODY, decode, list) of a 768,000-byte article against a
// bare blocking client that sends the same commands and reads to the final "." line, side by
// side in one run. The news server is the private INN2 named by QUILLON_NNTP_PORT (the article
// is posted to it first), or else the stand-in news server in this process.
#include "NewsServer.h"
#include "base/Clock.h"
#include "base/Config.h"
#include "base/ProgramState.h"
#include "cli/PollPeek.h"
#include "peek/YencEncoder.h"
#include "peek/cDecoder.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Raw bytes before yEnc encoding; the posted article is larger.
constexpr std::size_t kArticleBytes = 768'000;

// A blocking news client: what the bare baseline does, and the poster for INN2.
class BlockingClient {
public:
    // Connects to the loopback address; on failure fd_ is -1, so Send returns false and ReadUntil
    // returns "" at once.
    explicit BlockingClient(int port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~BlockingClient()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Send(const std::string& line)
    {
        const std::string bytes = line + "\r\n";
        // MSG_NOSIGNAL makes a closed peer give an error return instead of SIGPIPE; a short send
        // counts as failure.
        return fd_ >= 0 && send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads until `terminator` has come; what came, or "" when the connection ended first.
    std::string ReadUntil(std::string_view terminator)
    {
        for (;;) {
            // Looks in pending_ first, so bytes read past one terminator are kept for the next
            // call.
            const std::size_t end = pending_.find(terminator);
            if (end != std::string::npos) {
                // The terminator is included; with pending_ "200 ok\r\n201" this returns "200
                // ok\r\n" and keeps "201".
                std::string text = pending_.substr(0, end + terminator.size());
                pending_.erase(0, end + terminator.size());
                return text;
            }
            char buffer[65536];
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            // 0 means the peer closed, negative an error; anything partial stays in pending_.
            if (got <= 0)
                return "";
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // Returns only the first reply line, or "" when the send fails.
    std::string Command(const std::string& line) { return Send(line) ? ReadUntil("\r\n") : ""; }

private:
    int fd_ = -1;
    std::string pending_;
};

// A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The first segment of a RAR volume: a real archive start, then the rest of the volume.
std::string ArticleBody()
{
    // The real archive start, padded with mt19937 output seeded 15, so every run builds the same
    // article of at least kArticleBytes.
    std::string data = ReadFile(fs::path(QUILLON_BENCH_DATA) / "rar" / "seektest.rar");
    std::mt19937 random(15);
    while (data.size() < kArticleBytes)
        data += static_cast<char>(random());
    // Labelled part 1 of 40 with a file size of 40 × 768,000 = 30,720,000, so it reads as the
    // first segment of a multi-part volume.
    return quillon::YencEncodePart(
        data, { .name = "Bench.part01.rar", .part = 1, .total = 40, .fileSize = kArticleBytes * 40, .begin = 1 });
}

// port comes from QUILLON_NNTP_PORT or from NewsServer::Start; standin stays null when an external
// server is used.
struct Server {
    int port = 0;
    std::string messageId;
    std::unique_ptr<standin::NewsServer> standin;
    fs::path tmp;
};

Server& TheServer()
{
    // The lambda runs once, on first use by whichever benchmark comes first, so posting and server
    // start are never timed.
    static Server server = [] {
        Server made;
        made.tmp = fs::temp_directory_path() / ("quillon-peek-bench-" + std::to_string(getpid()));
        fs::create_directories(made.tmp);
        const std::string body = ArticleBody();
        // The process id and the steady-clock count make each run's message id new, so posting
        // again to the same INN2 does not clash.
        made.messageId = "<bench." + std::to_string(getpid()) + "."
            + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "@quillon.test>";
        if (const char* port = std::getenv("QUILLON_NNTP_PORT")) {
            made.port = std::atoi(port);
            BlockingClient poster(made.port);
            // Consumes the greeting line before sending commands.
            poster.ReadUntil("\r\n");
            poster.Command("AUTHINFO USER derlan417");
            poster.Command("AUTHINFO PASS tellind7");
            poster.Command("POST");
            const std::string article
                = "From: Bench <bench@quillon.invalid>\r\nNewsgroups: alt.binaries.quillon.test\r\n"
                  "Subject: Bench.part01.rar (1/40)\r\nMessage-ID: "
                + made.messageId + "\r\n\r\n" + quillon::NntpDotStuff(body) + ".";
            const std::string reply = poster.Command(article);
            // rfind(…, 0) == 0 is a prefix test; a failed post is only printed, and the benchmarks
            // then report the missing article.
            if (reply.rfind("240", 0) != 0)
                std::fprintf(stderr, "posting to INN2 failed: %s\n", reply.c_str());
            // Polls STAT up to 50 times, 20 ms apart (about 1 s), until the article answers 223.
            for (int tries = 0; tries < 50 && poster.Command("STAT " + made.messageId).rfind("223", 0) != 0; ++tries)
                usleep(20'000);
            std::fprintf(stderr, "news server: private INN2 on port %d\n", made.port);
        } else {
            made.standin = std::make_unique<standin::NewsServer>();
            made.standin->AddArticle(made.messageId, body);
            // The article is added before Start, so it is there for the first connection.
            made.port = made.standin->Start();
            std::fprintf(stderr, "news server: the stand-in (QUILLON_NNTP_PORT not set)\n");
        }
        return made;
    }();
    return server;
}

void BM_BareBlockingClient(benchmark::State& state)
{
    Server& server = TheServer();
    std::size_t bytes = 0;
    for (auto _ : state) {
        BlockingClient client(server.port);
        // The same steps as a peek: greeting, two AUTHINFO lines, then BODY read to the lone "."
        // line that ends a multi-line reply.
        client.ReadUntil("\r\n");
        client.Command("AUTHINFO USER derlan417");
        client.Command("AUTHINFO PASS tellind7");
        client.Send("BODY " + server.messageId);
        // One read covers both the BODY status line and the article, since no separate read takes
        // the status line.
        const std::string article = client.ReadUntil("\r\n.\r\n");
        client.Send("QUIT");
        // Only the last iteration's size reaches the counter.
        bytes = article.size();
        if (bytes == 0)
            state.SkipWithError("no article");
        benchmark::DoNotOptimize(article.data());
    }
    state.counters["article_bytes"] = static_cast<double>(bytes);
}

void BM_Peek(benchmark::State& state)
{
    Server& server = TheServer();
    quillon::NntpSettings settings;
    settings.host = "127.0.0.1";
    settings.port = server.port;
    settings.user = "derlan417";
    settings.password = "tellind7";
    for (auto _ : state) {
        quillon::ProgramState program;
        const std::string listing
            = quillon::cli::PeekFromCli(program, server.messageId, settings, server.tmp, quillon::DefaultClock());
        // The two entries of the archive's listing; any other result skips the run and shows what
        // came back.
        if (listing != "stest1.txt-@-90|stest2.txt-@-2048|")
            state.SkipWithError(("unexpected result: " + listing).c_str());
    }
}

// The part of a peek that is not network: decode the article and list the archive.
void BM_DecodeAndList(benchmark::State& state)
{
    Server& server = TheServer();
    // The same body wrapped as a BODY reply, so decoding sees what the socket would deliver,
    // without a network.
    const std::string article = quillon::NntpBodyReply(server.messageId, ArticleBody());
    for (auto _ : state) {
        const std::string listing = quillon::DecodePeekArticle(article, server.tmp);
        benchmark::DoNotOptimize(listing.data());
    }
}

// Real time because the network benchmarks wait on sockets; MinTime 2 s gives those enough
// iterations.
BENCHMARK(BM_DecodeAndList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareBlockingClient)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Peek)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
