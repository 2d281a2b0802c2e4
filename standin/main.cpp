// quillon-standin: the stand-in web service on loopback.
//   quillon-standin serve [--data DIR] [--host 127.0.0.1] [--port 8470]
//   quillon-standin generate --data DIR [--seed N] [--categories N] [--big-posts N] [--posts N]
//                            [--updates N] [--admin-key KEY] [--version TEXT]
//   quillon-standin help
#include "Generator.h"
#include "NewsServer.h"
#include "Server.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <signal.h>
#include <string>

namespace {

// The server the signal handler stops. It is set in Serve before the handlers are installed and
// left null otherwise.
standin::Server* running = nullptr;

void StopOnSignal(int)
{
    if (running)
        running->Stop();
}

const char* kUsage = "usage:\n"
                     "  quillon-standin serve [--data DIR] [--host HOST] [--port PORT]\n"
                     "      answers the service's requests from the data folder DIR\n"
                     "  quillon-standin generate --data DIR [--seed N] [--categories N] [--big-posts N] [--posts N]\n"
                     "                           [--updates N] [--admin-key KEY] [--version TEXT]\n"
                     "      writes a data folder: N categories (default 24), the first with --big-posts posts\n"
                     "      (default 1000000), the others around --posts (default 5000); the same seed gives the\n"
                     "      same data\n"
                     "  quillon-standin news [--data DIR] [--host HOST] [--port PORT] [--tls-cert PEM --tls-key PEM]\n"
                     "      the stand-in news server: the generated posts' articles (default port 1119)\n"
                     "  quillon-standin help\n";

int Usage(int status)
{
    // Help that was asked for goes to stdout; usage printed for a bad command line goes to stderr.
    // The status is returned so callers can pass it on as the exit code.
    std::fputs(kUsage, status == 0 ? stdout : stderr);
    return status;
}

int Serve(int argc, char** argv)
{
    std::string data = "standin-data";
    std::string host = "127.0.0.1";
    int port = 8470;
    // Options follow the command word in argv[1], each as a pair of flag and value.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option with no value after it, or an unknown one, prints usage and exits with 2.
        if (i + 1 >= argc)
            return Usage(2);
        if (arg == "--data")
            data = argv[++i];
        else if (arg == "--host")
            host = argv[++i];
        else if (arg == "--port")
            port = std::atoi(argv[++i]);
        else
            return Usage(2);
    }
    standin::Server server(data);
    running = &server;
    // SIGINT and SIGTERM reach Stop through running.
    std::signal(SIGINT, StopOnSignal);
    std::signal(SIGTERM, StopOnSignal);
    // Flushed so that a script reading stdout through a pipe sees the line before Run starts
    // answering.
    std::printf("quillon-standin listening on %s:%d\n", host.c_str(), port);
    std::fflush(stdout);
    if (!server.Run(host, port)) {
        std::fprintf(stderr, "quillon-standin: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    return 0;
}

int News(int argc, char** argv)
{
    std::string data;
    std::string host = "127.0.0.1";
    int port = 1119;
    std::string certificate;
    std::string key;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage(2);
        const std::string value = argv[++i];
        if (arg == "--data")
            data = value;
        else if (arg == "--host")
            host = value;
        else if (arg == "--port")
            port = std::atoi(value.c_str());
        else if (arg == "--tls-cert")
            certificate = value;
        else if (arg == "--tls-key")
            key = value;
        else
            return Usage(2);
    }
    standin::NewsServer news(data);
    // TLS is set up only when a certificate is given; the key path is passed as it stands, even
    // when empty.
    if (!certificate.empty() && !news.UseTls(certificate, key)) {
        std::fprintf(stderr, "quillon-standin news: cannot use the certificate %s\n", certificate.c_str());
        return 1;
    }
    // A Start result of 0 means it could not listen. The ready line below prints the port that
    // news reports, not the requested one.
    if (news.Start(host, port) == 0) {
        std::fprintf(stderr, "quillon-standin news: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    std::printf("quillon-standin news server listening on %s:%d\n", host.c_str(), news.Port());
    std::fflush(stdout);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // The stop signals are blocked so they wait as pending instead of ending the process, which
    // sigwait needs in order to pick them up.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    int received = 0;
    // The main thread sleeps here until SIGINT or SIGTERM arrives, then stops the news server
    // before returning 0.
    sigwait(&stop, &received);
    news.Stop();
    return 0;
}

int Generate(int argc, char** argv)
{
    std::string data;
    standin::GenerateOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage(2);
        const std::string value = argv[++i];
        if (arg == "--data")
            data = value;
        else if (arg == "--seed")
            options.seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (arg == "--categories")
            options.categories = std::atoi(value.c_str());
        else if (arg == "--big-posts")
            options.bigPosts = std::atoll(value.c_str());
        else if (arg == "--posts")
            options.posts = std::atoll(value.c_str());
        else if (arg == "--updates")
            options.updates = std::atoll(value.c_str());
        else if (arg == "--admin-key")
            options.adminKey = value;
        else if (arg == "--version")
            options.version = value;
        else
            return Usage(2);
    }
    // Checked after all options are read: a data folder is required, the category and post counts
    // must be at least 1, and updates may be 0.
    if (data.empty() || options.categories < 1 || options.bigPosts < 1 || options.posts < 1 || options.updates < 0)
        return Usage(2);
    // steady_clock is used so clock changes during a long generation do not skew the printed
    // milliseconds.
    const auto start = std::chrono::steady_clock::now();
    try {
        standin::Generate(data, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillon-standin generate: %s\n", error.what());
        return 1;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("generated %d categories in %s (%lld ms)\n", options.categories, data.c_str(),
        static_cast<long long>(ms.count()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // With no command word the command is empty, which falls through to usage with status 2.
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "serve")
        return Serve(argc, argv);
    if (command == "news")
        return News(argc, argv);
    if (command == "generate")
        return Generate(argc, argv);
    // Only "help" and "--help" exit with 0 after printing usage.
    if (command == "help" || command == "--help")
        return Usage(0);
    return Usage(2);
}
