// quillon-standin: the stand-in web service on loopback.
//   quillon-standin serve [--data DIR] [--host 127.0.0.1] [--port 8470]
#include "Server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

standin::Server* running = nullptr;

void StopOnSignal(int)
{
    if (running)
        running->Stop();
}

int Usage()
{
    std::fprintf(stderr, "usage: quillon-standin serve [--data DIR] [--host HOST] [--port PORT]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) != "serve")
        return Usage();
    std::string data = "standin-data";
    std::string host = "127.0.0.1";
    int port = 8470;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        if (arg == "--data") data = argv[++i];
        else if (arg == "--host") host = argv[++i];
        else if (arg == "--port") port = std::atoi(argv[++i]);
        else return Usage();
    }
    standin::Server server(data);
    running = &server;
    std::signal(SIGINT, StopOnSignal);
    std::signal(SIGTERM, StopOnSignal);
    std::printf("quillon-standin listening on %s:%d\n", host.c_str(), port);
    std::fflush(stdout);
    if (!server.Run(host, port)) {
        std::fprintf(stderr, "quillon-standin: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    return 0;
}
