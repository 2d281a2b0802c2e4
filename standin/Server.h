#pragma once
// The stand-in web service: answers the service's endpoints from a data folder, on loopback.
// Tests run it in their own process on an ephemeral port and read its request log; the demo runs
// the quillon-standin program on a fixed port.
//
// Adding an endpoint: write a handler `Reply(const Request&)` and register it in one of the
// endpoints/*.cpp files with server.Route("GET", "/path.php", handler).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace standin {

struct Request {
    std::string method;
    std::string path;
    std::string query; // as sent, still encoded
    std::multimap<std::string, std::string> params; // decoded query values
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    // The decoded value of a query key, "" when absent.
    std::string Param(const std::string& key) const;
    std::string Header(const std::string& name) const;
};

struct Reply {
    std::string body;
    std::string contentType = "text/html";
    int status = 200;
    // When longer than the body: this length is announced, the body sent and the connection
    // dropped, as a transfer that breaks off mid-way.
    std::optional<std::size_t> announcedLength {};
};

// What can go wrong with one reply, for tests of the client's failure handling.
enum class FaultKind { Delay, EmptyBody, NotFoundPage, ServerErrorPage, TruncatedBody, ResetConnection };

struct Fault {
    FaultKind kind = FaultKind::Delay;
    int delayMs = 0; // Delay: how long before the normal reply
    int times = -1; // how many requests it applies to; -1 for all that follow
};

using Handler = std::function<Reply(const Request&)>;

class Server {
public:
    explicit Server(std::filesystem::path dataFolder = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Registers an answer for an exact method and path (letter case counts, as on the service);
    // a later registration for the same method and path replaces the earlier one.
    void Route(const std::string& method, const std::string& path, Handler handler);
    // Same handler for GET and POST.
    void RouteAny(const std::string& path, Handler handler);

    // Listens on host:port (0 picks a free port) on a thread of its own; returns the port,
    // or 0 when it could not bind.
    int Start(const std::string& host = "127.0.0.1", int port = 0);
    // Listens on the calling thread until Stop().
    bool Run(const std::string& host, int port);
    void Stop();
    int Port() const { return port_; }
    std::string HostAndPort() const;

    void InjectFault(const std::string& path, Fault fault);
    void ClearFaults();

    std::vector<Request> Log() const;
    void ClearLog();
    // Requests for one path, in the order they came.
    std::vector<Request> LogFor(const std::string& path) const;

    const std::filesystem::path& DataFolder() const { return data_; }

private:
    struct Impl;
    void Dispatch(const httplib::Request& in, httplib::Response& res);
    std::optional<Fault> TakeFault(const std::string& path);
    void Record(const Request& request);

    std::filesystem::path data_;
    std::unique_ptr<Impl> impl_;
    mutable std::mutex mutex_;
    std::vector<Request> log_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, Handler> handlers_; // "METHOD /path"
    int port_ = 0;
};

// Registers every endpoint the stand-in knows.
void RegisterAllEndpoints(Server& server);

} // namespace standin
