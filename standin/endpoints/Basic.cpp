// Reachability, activity reports and the service clock.
#include "Endpoints.h"

#include <ctime>

namespace standin {
namespace {

std::string NowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // localtime_r fills the caller's struct, so concurrent requests do not share localtime's
    // static result.
    localtime_r(&now, &local);
    char text[32];
    // The formatted text is 19 characters, well inside the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

} // namespace

void RegisterBasicEndpoints(Server& server)
{
    auto yes = [](const Request&) { return Reply { "Yes" }; };
    server.RouteAny("/IsAvaliable.php", yes);
    // Both capitalisations are routed to the same "Yes" reply.
    server.RouteAny("/isAvaliable.php", yes);
    server.RouteAny("/debug.php", [](const Request&) { return Reply { "OK" }; });
    server.RouteAny("/vantor/admin/ServerTime.php", [](const Request&) { return Reply { NowText() }; });
}

} // namespace standin
