// The peek against a real news server: a private INN2 on loopback that the test command starts
// (scripts/inn-private.sh) and names in QUILLON_NNTP_PORT. The RAR fixtures are posted as first
// segments of RAR volumes with our yEnc encoder, and quillon-cli peek-id must list exactly what
// each fixture holds.
#include "cli/CliRunner.h"

#include "peek/PeekFiles.h"
#include "peek/RarSamples.h"
#include "peek/YencEncoder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteBytes;

int InnPort()
{
    // std::atoi returns 0 for a non-numeric value too, so a malformed port is treated like a
    // missing one and SetUp skips.
    const char* port = std::getenv("QUILLON_NNTP_PORT");
    return port != nullptr ? std::atoi(port) : 0;
}

// A blocking news client for posting, enough for the test.
class Poster {
public:
    explicit Poster(int port)
    {
        // If socket() fails, connect on -1 fails as well, so fd_ ends at -1 and Connected()
        // reports false.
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
    ~Poster()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Connected() const { return fd_ >= 0; }

    // Sends one command ended by CRLF and returns the first reply line. An empty result means a
    // short send or a closed connection. MSG_NOSIGNAL stops a send to a closed socket from raising
    // SIGPIPE and ending the test process.
    std::string Command(const std::string& text)
    {
        const std::string line = text + "\r\n";
        if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
            return "";
        return ReadLine();
    }
    // Returns the next CRLF-ended line without its CRLF. Bytes received past that line stay in
    // pending_ for the next call, which is how a greeting or a multi-line reply is read line by
    // line. On EOF or a receive error it returns an empty string, and any partial line stays
    // buffered.
    std::string ReadLine()
    {
        for (;;) {
            const std::size_t end = pending_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 2);
                return line;
            }
            char buffer[4096];
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0)
                return "";
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // Posts `body` under `messageId`; the server's final reply line.
    std::string Post(const std::string& messageId, const std::string& subject, const std::string& body)
    {
        // The server must first answer 340 to POST before the article may be sent; rfind(x, 0) ==
        // 0 is a prefix test.
        if (Command("POST").rfind("340", 0) != 0)
            return "no POST";
        // Headers, a blank line, the dot-stuffed body and the lone "." line that ends the article,
        // all with CRLF line ends.
        const std::string article = "From: Quillon Tests <tests@quillon.invalid>\r\n"
                                    "Newsgroups: alt.binaries.quillon.test\r\n"
                                    "Subject: "
            + subject + "\r\nMessage-ID: " + messageId + "\r\n\r\n" + NntpDotStuff(body) + ".\r\n";
        // Command appends CRLF itself, so the article's last two characters are cut first. The
        // reply that comes back is the server's verdict on the whole article.
        return Command(article.substr(0, article.size() - 2));
    }

private:
    int fd_ = -1;
    std::string pending_;
};

std::string UniqueId(const std::string& name)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string plain;
    for (char c : name)
        plain += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return "<" + plain + "." + std::to_string(getpid()) + "." + std::to_string(now) + "@quillon.test>";
}

class CliPeekInnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port_ = InnPort();
        if (port_ == 0)
            GTEST_SKIP() << "no private INN2 server: the test command sets QUILLON_NNTP_PORT when it runs one";
        WriteBytes(folder_ / "Control.ini", "[APPLICATION]\r\nNntpServer=127.0.0.1:" + std::to_string(port_) + "\r\n");
        poster_ = std::make_unique<Poster>(port_);
        ASSERT_TRUE(poster_->Connected()) << "INN2 on port " << port_ << " does not answer";
        // The greeting must be read before the first command, or its line would be taken as the
        // reply to AUTHINFO.
        ASSERT_EQ(poster_->ReadLine().substr(0, 3), "200");
        // 381 asks for the password and 281 accepts it; a failed logon stops the test here, before
        // any post.
        ASSERT_EQ(poster_->Command("AUTHINFO USER derlan417").substr(0, 3), "381");
        ASSERT_EQ(poster_->Command("AUTHINFO PASS tellind7").substr(0, 3), "281");
    }

    int port_ = 0;
    TempDir folder_;
    std::unique_ptr<Poster> poster_;
};

TEST_F(CliPeekInnTest, EveryRarFixtureListsExactlyWhatItHolds)
{
    // Counts the fixtures actually peeked. The closing check for at least 10 stops the test from
    // passing when most shared fixtures are absent.
    int peeked = 0;
    for (const test::RarSample& sample : test::RarSamples()) {
        const fs::path path = test::AnyFixture("rar", sample.file);
        if (path.empty())
            continue; // shared fixtures absent
        const std::string rar = test::ReadBytes(path);
        const std::string body = YencEncodePart(
            rar, { .name = "Fixture.part01.rar", .part = 1, .total = 20, .fileSize = rar.size() * 20, .begin = 1 });
        const std::string id = UniqueId(sample.file);
        ASSERT_EQ(poster_->Post(id, std::string("Fixture.part01.rar (1/20) ") + sample.file, body).substr(0, 3), "240")
            << sample.file;
        // innd files the article a moment after accepting it.
        for (int tries = 0; tries < 50 && poster_->Command("STAT " + id).substr(0, 3) != "223"; ++tries)
            usleep(20'000);
        // RunCli starts the CLI as a child process that reads Control.ini from folder_, so the
        // peek opens its own connection to the server.
        const Result result = RunCli(folder_.path(), { "peek-id", id });
        // For a fixture whose expected listing is "PWD", the CLI must exit 1 and print PWD on
        // standard error instead of a listing on standard output.
        if (std::string(sample.listing) == "PWD") {
            EXPECT_EQ(result.status, 1) << sample.file;
            EXPECT_EQ(result.err, "PWD\n") << sample.file;
        } else {
            EXPECT_EQ(result.status, 0) << sample.file << ": " << result.err;
            EXPECT_EQ(result.out, std::string(sample.listing) + "\n") << sample.file;
        }
        ++peeked;
    }
    EXPECT_GE(peeked, 10);
}

TEST_F(CliPeekInnTest, MissingArticleAndWrongPassword)
{
    // The BODY request for an id never posted is answered 430, and the CLI exits 1 with that reply
    // as its error text.
    Result result = RunCli(folder_.path(), { "peek-id", UniqueId("never-posted") });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.substr(0, 4), "430 ");

    // With a wrong NntpPassword the logon fails with 481, so the article lookup that would give
    // 430 is never reached.
    WriteBytes(folder_ / "Control.ini",
        "[APPLICATION]\r\nNntpServer=127.0.0.1:" + std::to_string(port_) + "\r\nNntpPassword=wrong\r\n");
    result = RunCli(folder_.path(), { "peek-id", UniqueId("never-posted") });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.substr(0, 4), "481 ");
}

} // namespace
} // namespace quillon
