/*
 * Wraps an httplib server so that every GET and POST goes through Dispatch. Dispatch converts the
 * request, logs it, finds a handler by "METHOD path" and applies any injected fault. One mutex
 * guards the handler table, the fault table and the log; it is released before the handler runs.
 * Start listens on a thread of its own and Run on the caller's. Stop halts listening and joins
 * that thread, and the destructor calls it.
 */
#include "Server.h"

#include <httplib.h>

#include <strings.h>

#include <chrono>
#include <thread>

namespace standin {

std::string Request::Param(const std::string& key) const
{
    const auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

std::string Request::Header(const std::string& name) const
{
    // The name is compared without regard to case, and the first matching header wins.
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && ::strncasecmp(key.c_str(), name.c_str(), key.size()) == 0)
            return value;
    return {};
}

struct Server::Impl {
    httplib::Server http;
    std::thread thread;
};

namespace {

Request FromHttplib(const httplib::Request& in)
{
    Request out;
    out.method = in.method;
    out.path = in.path;
    // query keeps the raw text after "?", while params holds the values httplib has already
    // decoded.
    const std::size_t q = in.target.find('?');
    if (q != std::string::npos)
        out.query = in.target.substr(q + 1);
    for (const auto& [key, value] : in.params)
        out.params.emplace(key, value);
    out.body = in.body;
    for (const auto& [key, value] : in.headers)
        out.headers.emplace_back(key, value);
    return out;
}

const char* kNotFoundPage
    = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html><head><title>404 Not Found</title></head>"
      "<body><h1>Not Found</h1></body></html>\n";
const char* kServerErrorPage
    = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html><head><title>500 Internal Server Error</title>"
      "</head><body><h1>Internal Server Error</h1></body></html>\n";

} // namespace

Server::Server(std::filesystem::path dataFolder)
    : data_(std::move(dataFolder))
    , impl_(std::make_unique<Impl>())
{
    // A kept-alive connection serves at most 100 requests.
    impl_->http.set_keep_alive_max_count(100);
    auto dispatch = [this](const httplib::Request& in, httplib::Response& res) { Dispatch(in, res); };
    // The ".*" pattern sends every path here, so routing is done by exact match in Dispatch, and
    // unknown paths get this server's 404 page.
    impl_->http.Get(".*", dispatch);
    impl_->http.Post(".*", dispatch);
    RegisterAllEndpoints(*this);
}

Server::~Server()
{
    Stop();
}

void Server::Route(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard lock(mutex_);
    // The key has the form "METHOD path", so a later Route for the same pair replaces the earlier
    // handler.
    handlers_[method + " " + path] = std::move(handler);
}

void Server::RouteAny(const std::string& path, Handler handler)
{
    // The GET route takes a copy first; the handler can be moved only into the last route.
    Route("GET", path, handler);
    Route("POST", path, std::move(handler));
}

namespace {

// Announces `announced` bytes, sends `sent` and drops the connection.
void SendCutOff(httplib::Response& res, std::string sent, std::size_t announced, const std::string& contentType)
{
    // The shared_ptr keeps the text alive for the provider, which httplib calls after this
    // function returns.
    auto body = std::make_shared<std::string>(std::move(sent));
    res.set_content_provider(announced, contentType, [body](size_t offset, size_t, httplib::DataSink& sink) {
        // The first call writes all of the text; the next call, or the first when the text is
        // empty, returns false before the announced length is reached.
        if (offset >= body->size())
            return false;
        sink.write(body->data() + offset, body->size() - offset);
        return true;
    });
}

} // namespace

void Server::Dispatch(const httplib::Request& in, httplib::Response& res)
{
    const Request request = FromHttplib(in);
    // Logging comes first, so faulted and unrouted requests appear in the log too.
    Record(request);
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        const auto it = handlers_.find(request.method + " " + request.path);
        if (it != handlers_.end())
            handler = it->second;
    }
    // A fault is consumed even when no handler matches the path.
    const std::optional<Fault> fault = TakeFault(request.path);
    // kind defaults to Delay when there is no fault, so every check below also tests fault.
    const FaultKind kind = fault ? fault->kind : FaultKind::Delay;
    // After a Delay, the request carries on as usual.
    if (fault && kind == FaultKind::Delay)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    if (!handler || (fault && kind == FaultKind::NotFoundPage)) {
        res.status = 404;
        res.set_content(kNotFoundPage, "text/html");
        return;
    }
    if (fault && kind == FaultKind::ServerErrorPage) {
        res.status = 500;
        res.set_content(kServerErrorPage, "text/html");
        return;
    }
    if (fault && kind == FaultKind::EmptyBody) {
        // The status stays at its default of 200.
        res.set_content("", "text/html");
        return;
    }
    const Reply reply = handler(request);
    res.status = reply.status;
    if (fault && (kind == FaultKind::TruncatedBody || kind == FaultKind::ResetConnection)) {
        // Announce the whole body, send half of it (or none) and drop the connection.
        const std::size_t sent = kind == FaultKind::TruncatedBody ? reply.body.size() / 2 : 0;
        SendCutOff(res, reply.body.substr(0, sent), reply.body.size(), reply.contentType);
        return;
    }
    if (reply.announcedLength && *reply.announcedLength > reply.body.size()) {
        SendCutOff(res, reply.body, *reply.announcedLength, reply.contentType);
        return;
    }
    res.set_content(reply.body, reply.contentType);
}

int Server::Start(const std::string& host, int port)
{
    // bind_to_any_port returns the chosen port or a negative value, and bind_to_port returns a
    // bool. Both cases end up as a port, or as a value of zero or less.
    const int bound
        = port == 0 ? impl_->http.bind_to_any_port(host) : (impl_->http.bind_to_port(host, port) ? port : -1);
    if (bound <= 0)
        return 0;
    port_ = bound;
    impl_->thread = std::thread([this] { impl_->http.listen_after_bind(); });
    // Polls for up to about 5 s. The port is returned even if the server is not running yet when
    // the wait ends.
    for (int waited = 0; !impl_->http.is_running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

bool Server::Run(const std::string& host, int port)
{
    if (!impl_->http.bind_to_port(host, port))
        return false;
    port_ = port;
    return impl_->http.listen_after_bind();
}

void Server::Stop()
{
    impl_->http.stop();
    // The joinable check means that a second call, or a call after Run, joins nothing.
    if (impl_->thread.joinable())
        impl_->thread.join();
}

std::string Server::HostAndPort() const
{
    // Always loopback, whatever host was given to Start.
    return "127.0.0.1:" + std::to_string(port_);
}

void Server::InjectFault(const std::string& path, Fault fault)
{
    std::lock_guard lock(mutex_);
    faults_[path] = fault;
}

void Server::ClearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> Server::TakeFault(const std::string& path)
{
    std::lock_guard lock(mutex_);
    const auto it = faults_.find(path);
    if (it == faults_.end())
        return std::nullopt;
    const Fault fault = it->second;
    // times -1 never runs out, times 2 covers two requests before the entry is erased, and times 0
    // is never erased, so it applies to every request.
    if (it->second.times > 0 && --it->second.times == 0)
        faults_.erase(it);
    return fault;
}

void Server::Record(const Request& request)
{
    std::lock_guard lock(mutex_);
    log_.push_back(request);
}

std::vector<Request> Server::Log() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy, taken under the lock.
    return log_;
}

void Server::ClearLog()
{
    std::lock_guard lock(mutex_);
    log_.clear();
}

std::vector<Request> Server::LogFor(const std::string& path) const
{
    std::vector<Request> matching;
    // Filters a copy, so the lock is not held while matching.
    for (Request& request : Log())
        if (request.path == path)
            matching.push_back(std::move(request));
    return matching;
}

} // namespace standin
