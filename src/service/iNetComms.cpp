/*
 * Downloads whole URLs through the runtime's HTTP engine while pumping window events and feeding
 * the runtime's progress sink. The "rnd" token and the service reachability probe are built on top
 * of these downloads.
 */
#include "service/iNetComms.h"

#include "base/Clock.h"
#include "base/HttpEngine.h"
#include "base/Log.h"
#include "service/CurlEngine.h"
#include "service/Endpoints.h"
#include "service/UrlBuilder.h"

namespace quillon {

std::string GetUrlContent(const Runtime& runtime, std::string_view url, std::size_t maxBytes)
{
    HttpRequest request;
    request.maxBodyBytes = maxBytes;
    request.url = std::string(url);
    request.bypassCache = true;
    request.connectTimeoutMs = kUrlConnectTimeoutMs;

    const ProgressSink& progress = runtime.progress;
    BytesReceived onBytes;
    if (progress.advance)
        onBytes = [&progress](std::size_t bytes) { progress.advance(bytes); };

    HttpEngine& http = runtime.http ? *runtime.http : DefaultHttpEngine();
    Clock& clock = runtime.clock ? *runtime.clock : DefaultClock();
    std::unique_ptr<HttpTransfer> transfer = http.Start(request, onBytes, kUrlReadPiece);
    ProgressWatch watch(clock.TickMs());
    bool stalled = false;
    // Pump runs before every step, so events are handled even before the first read. The loop ends
    // when a step reports the transfer done or the stall watch fires.
    do {
        runtime.Pump();
        stalled = watch.Stalled(transfer->Body().size(), clock.TickMs());
    } while (!stalled && !transfer->Step(10));

    if (progress.reset)
        progress.reset();
    if (stalled) {
        LogLine(
            "GET " + request.url + " failed: nothing received for " + std::to_string(kNoProgressLimitMs / 1000) + " s");
        return {};
    }
    // A failed transfer is only logged: whatever body arrived before the failure is still
    // returned.
    if (transfer->Failed())
        LogLine("GET " + request.url + " failed: " + transfer->Error());
    return std::move(transfer->Body());
}

std::string RandomString(Clock& clock)
{
    // For example, 100 seconds after local midnight gives "2209161500".
    return std::to_string(2209161600LL - clock.SecondsSinceLocalMidnight());
}

bool IsAvaliable(const Runtime& runtime, std::string_view serviceHost)
{
    return GetUrlContent(runtime, ServiceUrl(serviceHost, EndpointFor(Row::IsAvaliable).path)) == "Yes";
}

} // namespace quillon
