// The stand-in's own control endpoints, for scripts driving the quillon-standin program:
// GET /__standin/log lists the requests (one per line: method, path, query, body, TAB between),
// GET /__standin/fault?path=P&kind=K[&ms=N][&times=N] injects a fault, /__standin/clear resets.
#include "Endpoints.h"

#include <cstdlib>

namespace standin {
namespace {

FaultKind KindFromText(const std::string& text)
{
    if (text == "empty")
        return FaultKind::EmptyBody;
    if (text == "404")
        return FaultKind::NotFoundPage;
    if (text == "500")
        return FaultKind::ServerErrorPage;
    if (text == "truncate")
        return FaultKind::TruncatedBody;
    if (text == "reset")
        return FaultKind::ResetConnection;
    return FaultKind::Delay;
}

} // namespace

void RegisterControlEndpoints(Server& server)
{
    server.Route("GET", "/__standin/log", [&server](const Request&) {
        std::string text;
        for (const Request& r : server.Log())
            if (r.path.rfind("/__standin/", 0) != 0)
                text += r.method + "\t" + r.path + "\t" + r.query + "\t" + r.body + "\n";
        return Reply { text, "text/plain" };
    });
    server.Route("GET", "/__standin/fault", [&server](const Request& r) {
        Fault fault;
        fault.kind = KindFromText(r.Param("kind"));
        fault.delayMs = std::atoi(r.Param("ms").c_str());
        fault.times = r.Param("times").empty() ? -1 : std::atoi(r.Param("times").c_str());
        server.InjectFault(r.Param("path"), fault);
        return Reply { "OK", "text/plain" };
    });
    server.Route("GET", "/__standin/clear", [&server](const Request&) {
        server.ClearLog();
        server.ClearFaults();
        return Reply { "OK", "text/plain" };
    });
}

} // namespace standin
