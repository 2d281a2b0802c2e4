/*
 * Runs a small NNTP server for tests. Start binds a loopback listener and starts Accept, which
 * polls it and gives each accepted socket a thread running Impl::Serve; Serve does the optional
 * TLS handshake, sends the greeting and answers AUTHINFO, BODY and QUIT until the client leaves or
 * Stop is called. Impl's mutex guards the added articles, the faults, the command log and the
 * lists of client sockets and threads, which the test thread and all connection threads share.
 * Stop must come after Start and runs from the destructor as well.
 */
#include "NewsServer.h"

#include "DataStore.h"
#include "NewsArticles.h"

#include "peek/YencEncoder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <optional>

namespace standin {

struct NewsServer::Impl {
    std::unique_ptr<DataStore> store;
    NewsAccount account;
    SSL_CTX* tls = nullptr;
    mutable std::mutex mutex;
    // Bodies added with AddArticle, looked up before generated ones, so an added id hides a
    // generated article of the same id.
    std::map<std::string, std::string> articles;
    std::map<std::string, NewsFault> articleFaults;
    std::vector<NewsFault> connectionFaults;
    std::vector<std::string> commands;
    std::vector<int> clients;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping { false };

    ~Impl()
    {
        if (tls != nullptr)
            SSL_CTX_free(tls);
    }

    void Serve(int fd);
    std::optional<std::string> Article(const std::string& id)
    {
        {
            const std::lock_guard lock(mutex);
            const auto found = articles.find(id);
            if (found != articles.end())
                return found->second;
        }
        if (store)
            return GeneratedArticle(*store, id);
        return std::nullopt;
    }
};

namespace {

void Pause(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One client connection, plain or TLS.
class Client {
public:
    Client(int fd, SSL* ssl)
        : fd_(fd)
        , ssl_(ssl)
    {
    }
    ~Client()
    {
        if (ssl_ != nullptr) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
    }

    bool Write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const int put = ssl_ != nullptr ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()))
                                            : static_cast<int>(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
            if (put <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
        return true;
    }
    // Writes `bytes` in pieces of `piece` bytes, `pauseMs` apart.
    bool WritePieces(std::string_view bytes, std::size_t piece, int pauseMs)
    {
        while (!bytes.empty()) {
            const std::size_t size = std::min(piece, bytes.size());
            if (!Write(bytes.substr(0, size)))
                return false;
            bytes.remove_prefix(size);
            Pause(pauseMs);
        }
        return true;
    }
    // One command line without its line end; nothing when the connection ends.
    std::optional<std::string> ReadLine()
    {
        for (;;) {
            const std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            char buffer[4096];
            const int got = ssl_ != nullptr ? SSL_read(ssl_, buffer, sizeof buffer)
                                            : static_cast<int>(recv(fd_, buffer, sizeof buffer, 0));
            // A final line with no line feed before the connection ends is dropped.
            if (got <= 0)
                return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    void Reset()
    {
        // A zero linger time makes the later close abort with a reset instead of a normal close;
        // the thread started in Accept closes the socket.
        linger hard { 1, 0 };
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        shutdown(fd_, SHUT_RDWR);
    }

private:
    int fd_;
    SSL* ssl_;
    std::string pending_;
};

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

void NewsServer::Impl::Serve(int fd)
{
    const int on = 1;
    // Disabling Nagle lets the one-byte and 64-byte pieces leave as separate packets.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SSL* ssl = nullptr;
    if (tls != nullptr) {
        ssl = SSL_new(tls);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            // A failed handshake ends the connection here; the thread started in Accept still
            // closes the socket.
            SSL_free(ssl);
            return;
        }
    }
    Client client(fd, ssl);
    std::vector<NewsFault> faults;
    {
        const std::lock_guard lock(mutex);
        // Connection faults are copied once, so faults injected or cleared later leave a
        // connection that is already open unchanged.
        faults = connectionFaults;
    }
    auto has = [&faults](NewsFaultKind kind) -> const NewsFault* {
        const auto found
            = std::find_if(faults.begin(), faults.end(), [kind](const NewsFault& f) { return f.kind == kind; });
        return found == faults.end() ? nullptr : &*found;
    };
    auto reply = [&](std::string_view text, const NewsFault* articleFault = nullptr) {
        // One byte at a time wins over any trickle; an article's trickle wins over the
        // connection's, and each uses its own delayMs.
        if (has(NewsFaultKind::ByteAtATime) || (articleFault && articleFault->kind == NewsFaultKind::ByteAtATime))
            return client.WritePieces(text, 1, 0);
        if (articleFault && articleFault->kind == NewsFaultKind::SlowTrickle)
            return client.WritePieces(text, 64, articleFault->delayMs);
        if (const NewsFault* trickle = has(NewsFaultKind::SlowTrickle))
            return client.WritePieces(text, 64, trickle->delayMs);
        return client.Write(text);
    };

    if (const NewsFault* delay = has(NewsFaultKind::Delay))
        Pause(delay->delayMs);
    std::string greeting = "200 Quillon stand-in news server ready (posting ok)\r\n";
    if (has(NewsFaultKind::GreetingWithSecondLine))
        greeting += "NOTICE: logon required before reading\r\n";
    if (!client.Write(greeting))
        return;
    bool userGiven = false;
    bool loggedOn = false;
    while (!stopping) {
        const std::optional<std::string> line = client.ReadLine();
        if (!line)
            return;
        {
            const std::lock_guard lock(mutex);
            // Every line is logged before parsing, including unknown commands and AUTHINFO PASS
            // values.
            commands.push_back(*line);
        }
        const std::size_t blank = line->find(' ');
        const std::string verb = Upper(line->substr(0, blank));
        // The verb is matched case-insensitively, but the argument keeps its case, so message ids
        // must match exactly.
        const std::string argument = blank == std::string::npos ? "" : line->substr(blank + 1);
        if (verb == "QUIT") {
            reply("205 Bye!\r\n");
            return;
        }
        if (verb == "AUTHINFO") {
            const std::size_t space = argument.find(' ');
            const std::string what = Upper(argument.substr(0, space));
            const std::string value = space == std::string::npos ? "" : argument.substr(space + 1);
            // RefuseLogon takes priority over USER and PASS alike.
            if (has(NewsFaultKind::RefuseLogon)) {
                reply("502 Authentication refused\r\n");
            } else if (what == "USER") {
                // Any USER gets 381 whether or not the name matches; a wrong name only clears
                // userGiven, so the PASS that follows fails with 481.
                userGiven = value == account.user;
                reply("381 Enter password\r\n");
            } else if (what == "PASS" && userGiven && value == account.password) {
                loggedOn = true;
                reply("281 Authentication accepted\r\n");
            } else {
                reply("481 Authentication failed\r\n");
            }
            continue;
        }
        // Every verb not handled above, such as GROUP or ARTICLE, gets 500.
        if (verb != "BODY") {
            reply("500 What?\r\n");
            continue;
        }
        if (!loggedOn) {
            reply("480 Authentication required\r\n");
            continue;
        }
        std::optional<NewsFault> fault;
        {
            const std::lock_guard lock(mutex);
            // Faults are keyed by the exact argument text, so an id injected with angle brackets
            // only matches a BODY that sends them.
            const auto found = articleFaults.find(argument);
            if (found != articleFaults.end())
                fault = found->second;
        }
        if (fault && fault->kind == NewsFaultKind::Delay)
            Pause(fault->delayMs);
        // A fault that drops the article hides added and generated bodies alike.
        const bool missing = fault && fault->kind == NewsFaultKind::NoSuchArticle;
        const std::optional<std::string> body = missing ? std::nullopt : Article(argument);
        if (!body) {
            reply("430 No Such Article\r\n");
            continue;
        }
        // The reset is checked only once a body is found, so a missing article still gets its 430.
        if ((fault && fault->kind == NewsFaultKind::ResetConnection) || has(NewsFaultKind::ResetConnection)) {
            client.Reset();
            return;
        }
        std::string text = "222 0 " + argument + " body\r\n" + quillon::NntpDotStuff(*body);
        if (!(fault && fault->kind == NewsFaultKind::NoFinalDot) && !has(NewsFaultKind::NoFinalDot))
            text += ".\r\n";
        // A failed write ends the session; the loop also stops when Stop sets stopping, once the
        // current read returns.
        if (!reply(text, fault ? &*fault : nullptr))
            return;
    }
}

NewsServer::NewsServer(std::filesystem::path dataFolder, NewsAccount account)
    : impl_(std::make_unique<Impl>())
{
    // Without a folder no DataStore exists, and Article serves added bodies only.
    if (!dataFolder.empty())
        impl_->store = std::make_unique<DataStore>(std::move(dataFolder));
    impl_->account = std::move(account);
}

NewsServer::~NewsServer()
{
    Stop();
}

bool NewsServer::UseTls(const std::filesystem::path& certificate, const std::filesystem::path& key)
{
    // The new context is built completely before it replaces the old one, so a failure keeps
    // whatever TLS setting was in place.
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr)
        return false;
    if (SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context);
        return false;
    }
    if (impl_->tls != nullptr)
        SSL_CTX_free(impl_->tls);
    // Serve reads tls when a connection starts, so only connections accepted afterwards use the
    // new context.
    impl_->tls = context;
    return true;
}

int NewsServer::Start(const std::string& host, int port)
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return 0;
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The host must be a numeric IPv4 address; names such as "localhost" fail inet_pton.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1
        || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
        close(listener_);
        listener_ = -1;
        return 0;
    }
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    // Reads the bound port back, which is how a request for port 0 learns the port the system
    // chose.
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { Accept(); });
    return port_;
}

void NewsServer::Accept()
{
    while (!impl_->stopping) {
        pollfd watch { listener_, POLLIN, 0 };
        // The 100 ms timeout lets the loop see stopping without a connection arriving.
        if (poll(&watch, 1, 100) <= 0)
            continue;
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const std::lock_guard lock(impl_->mutex);
        // The socket is listed under the lock before its thread starts, so Stop can shut it down.
        impl_->clients.push_back(fd);
        impl_->threads.emplace_back([this, fd] {
            impl_->Serve(fd);
            const std::lock_guard closing(impl_->mutex);
            // The socket leaves the list before it is closed, so Stop never shuts down a closed
            // number that a new socket may have reused.
            impl_->clients.erase(std::remove(impl_->clients.begin(), impl_->clients.end(), fd), impl_->clients.end());
            close(fd);
        });
    }
}

void NewsServer::Stop()
{
    // Returns when Start never succeeded or Stop already ran, so the destructor's call is
    // harmless.
    if (listener_ < 0)
        return;
    impl_->stopping = true;
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(impl_->mutex);
        for (int fd : impl_->clients)
            shutdown(fd, SHUT_RDWR);
        // The threads are joined outside the lock because each one takes the mutex to remove its
        // socket before it ends.
        threads.swap(impl_->threads);
    }
    for (std::thread& thread : threads)
        thread.join();
    close(listener_);
    listener_ = -1;
}

void NewsServer::AddArticle(const std::string& messageId, std::string body)
{
    const std::lock_guard lock(impl_->mutex);
    // A second body for the same id replaces the first.
    impl_->articles[messageId] = std::move(body);
}

void NewsServer::InjectFault(const std::string& messageId, NewsFault fault)
{
    const std::lock_guard lock(impl_->mutex);
    // Connection faults accumulate, and the lookup in Serve uses the first one of a kind; an id's
    // fault replaces its previous one.
    if (messageId.empty())
        impl_->connectionFaults.push_back(fault);
    else
        impl_->articleFaults[messageId] = fault;
}

void NewsServer::ClearFaults()
{
    const std::lock_guard lock(impl_->mutex);
    // Open connections keep the connection faults they copied when they started.
    impl_->connectionFaults.clear();
    impl_->articleFaults.clear();
}

std::vector<std::string> NewsServer::Commands() const
{
    const std::lock_guard lock(impl_->mutex);
    // Returns a copy, so the caller may read it while connections keep logging.
    return impl_->commands;
}

} // namespace standin
