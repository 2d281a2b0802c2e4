/*
 * Turns a PolledRequest into an HTTP transfer and polls it until the transfer completes, fails,
 * stalls or runs past its time limit. Between polls it lets window events run, except for
 * synchronous requests. GetDataAsString and SubmitDataAsString fill a PolledRequest and hand it to
 * Send. A failed, stalled or timed-out request comes back as "", never as a partial body.
 */
#include "service/clsXml.h"

#include "base/Clock.h"
#include "base/HttpEngine.h"
#include "base/Log.h"
#include "base/Text.h"
#include "service/CurlEngine.h"

namespace quillon {
namespace {

HttpRequest ToHttp(const PolledRequest& polled)
{
    HttpRequest request;
    request.method = polled.method;
    request.url = polled.url;
    // The two form headers go on only when formHeaders is set. GetDataAsString clears it, so its
    // GET has no headers; SubmitDataAsString keeps the default and sends them.
    if (polled.formHeaders) {
        request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        request.headers.emplace_back("Content-Encoding", "text/html");
    }
    request.body = polled.body;
    request.maxBodyBytes = polled.maxBytes;
    return request;
}

} // namespace

clsXml::clsXml(const Runtime& runtime)
    : runtime_(runtime)
{
}

std::string clsXml::GetDataAsString(std::string_view url)
{
    url_ = std::string(TrimBlanks(url));
    PolledRequest request;
    request.url = url_;
    request.formHeaders = false;
    request.limitMs = kGetDataLimitMs;
    request.pauseOnGiveUp = false;
    return Send(request);
}

std::string clsXml::SubmitDataAsString(std::string_view url, std::string_view data)
{
    PolledRequest request;
    request.method = "POST";
    request.url = std::string(TrimBlanks(url));
    request.body = std::string(data);
    request.limitMs = kSubmitDataLimitMs;
    request.pauseOnGiveUp = false;
    return Send(request);
}

std::string clsXml::Send(const PolledRequest& polled)
{
    // A runtime without its own clock or HTTP engine falls back to the process-wide defaults.
    Clock& clock = runtime_.clock ? *runtime_.clock : DefaultClock();
    HttpEngine& http = runtime_.http ? *runtime_.http : DefaultHttpEngine();
    const std::int64_t start = clock.TickMs();
    std::unique_ptr<HttpTransfer> transfer = http.Start(ToHttp(polled));
    ProgressWatch watch(start);

    for (;;) {
        // A synchronous request waits up to 100 ms per step and then skips the pump and the time
        // limit through the continue below. Only completion or the stall watch ends it.
        if (transfer->Step(polled.synchronous ? 100 : kPollWaitMs)) {
            if (transfer->Failed()) {
                LogLine(polled.method + " " + polled.url + " failed: " + transfer->Error());
                return {};
            }
            return std::move(transfer->Body());
        }
        if (watch.Stalled(transfer->Body().size(), clock.TickMs())) {
            LogLine(polled.method + " " + polled.url + " failed: nothing received for "
                + std::to_string(kNoProgressLimitMs / 1000) + " s");
            return {};
        }
        if (polled.synchronous)
            continue;
        runtime_.Pump();
        // The limit counts from before the transfer started, including the time spent in Pump. For
        // example, GetDataAsString with 2000 gives up on the first poll after 2000 ms. With no
        // limitMs the loop runs until the transfer completes or stalls.
        if (polled.limitMs && clock.TickMs() - start > *polled.limitMs) {
            if (polled.pauseOnGiveUp)
                clock.SleepMs(10);
            return {};
        }
    }
}

} // namespace quillon
