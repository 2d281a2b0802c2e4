#pragma once
// The stand-in news server: enough NNTP for the archive peek (greeting, AUTHINFO USER/PASS,
// BODY, QUIT) on loopback, with faults per message id or per connection for the client's
// failure handling. Articles come from AddArticle or, for the generated posts' message ids,
// from the data folder (see NewsArticles.h).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace standin {

class DataStore;

enum class NewsFaultKind {
    Delay, // wait delayMs before the reply (before the greeting for a connection fault)
    ByteAtATime, // every reply written one byte at a time
    GreetingWithSecondLine, // the greeting and a further line in one write
    RefuseLogon, // 502 to AUTHINFO
    NoSuchArticle, // 430 to BODY
    ResetConnection, // the connection is reset instead of the article being sent
    NoFinalDot, // the article without its "." line; the connection stays open
    SlowTrickle, // the article in 64-byte pieces, delayMs apart
};

struct NewsFault {
    NewsFaultKind kind = NewsFaultKind::Delay;
    int delayMs = 0;
};

struct NewsAccount {
    std::string user = "derlan417";
    std::string password = "tellind7";
};

class NewsServer {
public:
    // `dataFolder` may be empty: then only added articles are served.
    explicit NewsServer(std::filesystem::path dataFolder = {}, NewsAccount account = {});
    ~NewsServer();
    NewsServer(const NewsServer&) = delete;
    NewsServer& operator=(const NewsServer&) = delete;

    // TLS on every connection, with a PEM certificate chain and key.
    bool UseTls(const std::filesystem::path& certificate, const std::filesystem::path& key);

    // Listens on host:port (0: a free port) on a thread of its own; the port, or 0.
    int Start(const std::string& host = "127.0.0.1", int port = 0);
    void Stop();
    int Port() const { return port_; }

    // The body (lines ending in CR LF, not dot-stuffed) served for `messageId` ("<a@b>").
    void AddArticle(const std::string& messageId, std::string body);
    // A fault for one message id's BODY, or with an empty id for every connection from now on.
    void InjectFault(const std::string& messageId, NewsFault fault);
    void ClearFaults();
    // Every command received, in order (passwords included: this is a test server).
    std::vector<std::string> Commands() const;

    struct Impl;

private:
    void Accept();

    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    int listener_ = -1;
    std::thread acceptThread_;
};

} // namespace standin
