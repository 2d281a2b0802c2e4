/*
 * Runs HTTP requests on libcurl's multi interface, with one multi handle per transfer, driven by
 * the caller's repeated Step calls rather than by a thread. The engine initialises libcurl
 * globally once. Each Start then builds a CurlTransfer that configures its easy handle, collects
 * the body in memory under a size cap and reports received byte counts through the callback. Step
 * pumps the transfer, waits up to the given time for activity and turns libcurl's completion
 * message into done, failed and an error text. DefaultRuntime pairs this engine with the system
 * clock.
 */
#include "service/CurlEngine.h"

#include "base/Clock.h"
#include "base/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace quillon {
namespace {

void InitCurlOnce()
{
    static std::once_flag once;
    // call_once makes sure concurrent first calls to Start run curl_global_init exactly once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class CurlTransfer final : public HttpTransfer {
public:
    CurlTransfer(const HttpRequest& request, BytesReceived onBytes, std::size_t maxPiece)
        : onBytes_(std::move(onBytes))
        , maxPiece_(maxPiece)
        , maxBody_(request.maxBodyBytes)
        , multi_(curl_multi_init())
        , easy_(curl_easy_init())
    {
        // If either handle cannot be made, the transfer is already done and failed, so the first
        // Step returns true without calling libcurl.
        if (!multi_ || !easy_) {
            Fail("cannot create an HTTP handle");
            return;
        }
        // The body is copied into the member because CURLOPT_POSTFIELDS keeps only a pointer,
        // which must stay valid for the whole transfer.
        if (request.body)
            requestBody_ = *request.body;
        Configure(request);
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
            Fail("cannot start the request");
    }

    ~CurlTransfer() override
    {
        // The easy handle leaves the multi handle first; then the header list and both handles are
        // released.
        if (multi_ && easy_)
            curl_multi_remove_handle(multi_, easy_);
        if (headerList_)
            curl_slist_free_all(headerList_);
        if (easy_)
            curl_easy_cleanup(easy_);
        if (multi_)
            curl_multi_cleanup(multi_);
    }

    // Returns true once the transfer has ended in any way. One Step performs once and, only while
    // something is still running, waits in curl_multi_poll for up to waitMs (a negative value
    // counts as 0) and performs again. It then reads completion messages.
    bool Step(int waitMs) override
    {
        if (done_)
            return true;
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            Fail("transfer failed");
            return true;
        }
        if (running > 0) {
            curl_multi_poll(multi_, nullptr, 0, std::max(waitMs, 0), nullptr);
            if (curl_multi_perform(multi_, &running) != CURLM_OK) {
                Fail("transfer failed");
                return true;
            }
        }
        CollectResult();
        return done_;
    }

    bool Failed() const override { return failed_; }
    const std::string& Error() const override { return error_; }
    std::string& Body() override { return body_; }

private:
    void Configure(const HttpRequest& request)
    {
        curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
        // NOSIGNAL stops libcurl from using signals for its time-outs, which matters when libcurl
        // runs outside the main thread.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnWrite);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Zept");
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
        // Zero or a negative value leaves libcurl's default connect time-out in place.
        if (request.connectTimeoutMs > 0)
            curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
        // POST sends requestBody_ with an explicit size, so zero bytes inside the body are sent
        // too. Methods other than GET and POST are sent as a custom verb.
        if (request.method == "POST") {
            curl_easy_setopt(easy_, CURLOPT_POST, 1L);
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, requestBody_.c_str());
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, static_cast<long>(requestBody_.size()));
        } else if (request.method != "GET") {
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        for (const auto& [name, value] : request.headers)
            headerList_ = curl_slist_append(headerList_, (name + ": " + value).c_str());
        // curl adds "Expect: 100-continue" to some POSTs; the service never asked for it.
        headerList_ = curl_slist_append(headerList_, "Expect:");
        // The two headers ask both HTTP/1.1 and HTTP/1.0 caches for a fresh reply.
        if (request.bypassCache) {
            headerList_ = curl_slist_append(headerList_, "Cache-Control: no-cache");
            headerList_ = curl_slist_append(headerList_, "Pragma: no-cache");
        }
        // The list is attached only after all appends, because each append can return a new list
        // head.
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    }

    // Write callback. The room left is maxBody_ - min(maxBody_, size), so the subtraction cannot
    // wrap below zero. Example: with maxBody_ 100 and 90 bytes held, a 20-byte chunk is more than
    // the 10 bytes left, so the body is dropped and 0 is returned, which libcurl treats as a write
    // error.
    static size_t OnWrite(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<CurlTransfer*>(self);
        const std::size_t total = size * count;
        if (total > transfer->maxBody_ - std::min(transfer->maxBody_, transfer->body_.size())) {
            transfer->body_ = std::string(); // its memory goes back at once
            transfer->tooLarge_ = true;
            return 0; // ends the transfer
        }
        transfer->body_.append(data, total);
        if (transfer->onBytes_) {
            // With maxPiece_ 0 the callback gets one count per chunk. With 4096, a 10000-byte
            // chunk is reported as 4096, 4096 and 1808.
            const std::size_t piece = transfer->maxPiece_ ? transfer->maxPiece_ : total;
            for (std::size_t done = 0; done < total; done += piece)
                transfer->onBytes_(std::min(piece, total - done));
        }
        return total;
    }

    // Drains libcurl's message queue. When the cap was hit, the size message replaces the write
    // error that libcurl reports for the cut transfer. Otherwise a libcurl error uses the error
    // buffer's text when it has one, else the generic text for the code.
    void CollectResult()
    {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            done_ = true;
            if (tooLarge_)
                Fail("the reply is larger than " + std::to_string(maxBody_) + " bytes");
            else if (message->data.result != CURLE_OK)
                Fail(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(message->data.result));
        }
    }

    // A failure always means done as well, so Step stops at once.
    void Fail(std::string why)
    {
        done_ = true;
        failed_ = true;
        error_ = std::move(why);
    }

    BytesReceived onBytes_;
    std::size_t maxPiece_;
    std::size_t maxBody_;
    bool tooLarge_ = false;
    CURLM* multi_;
    CURL* easy_;
    curl_slist* headerList_ = nullptr;
    std::string requestBody_;
    std::string body_;
    std::string error_;
    // libcurl writes its detailed error text here. The buffer starts zeroed, so an empty first
    // byte means no text was written.
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    bool done_ = false;
    bool failed_ = false;
};

class CurlEngine final : public HttpEngine {
public:
    std::unique_ptr<HttpTransfer> Start(
        const HttpRequest& request, BytesReceived onBytes, std::size_t maxPiece) override
    {
        InitCurlOnce();
        return std::make_unique<CurlTransfer>(request, std::move(onBytes), maxPiece);
    }
};

} // namespace

// One engine for the whole process, made on first use.
HttpEngine& DefaultHttpEngine()
{
    static CurlEngine engine;
    return engine;
}

// The clock and HTTP pointers refer to function-local statics, so copies of the runtime stay
// valid.
Runtime DefaultRuntime()
{
    Runtime runtime;
    runtime.clock = &DefaultClock();
    runtime.http = &DefaultHttpEngine();
    return runtime;
}

} // namespace quillon
