/*
 * Implements HttpClient POST requests with libcurl. Each Post makes a fresh easy handle and header
 * list, and unique_ptr deleters free both on every return. It sets the URL, body, headers, timeout
 * and, when given, a CA file, then returns either the library's error text or the HTTP status.
 * MakePlatformHttpClient runs curl's global setup once per process before handing out clients.
 */
#include "notify/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The answer's body is not read.
std::size_t Discard(char* /*data*/, std::size_t size, std::size_t count, void* /*unused*/) {
    // Reporting every byte as handled keeps curl from counting the transfer as failed while the
    // body is thrown away.
    return size * count;
}

class CurlHttpClient : public HttpClient {
public:
    HttpAnswer Post(const HttpPost& request) override {
        const std::unique_ptr<CURL, EasyCleanup> handle(curl_easy_init());
        if (!handle) {
            return {.error = "the HTTP client could not start"};
        }
        std::unique_ptr<curl_slist, ListFree> headers;
        for (const auto& [name, value] : request.headers) {
            const std::string line = name + ": " + value;
            // curl_slist_append returns the list's head, so ownership passes from the old pointer
            // to the returned one without a free.
            curl_slist* list = curl_slist_append(headers.get(), line.c_str());
            static_cast<void>(headers.release());
            headers.reset(list);
        }
        CURL* curl = handle.get();
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        // Only http and https are allowed, so a URL with any other scheme fails in
        // curl_easy_perform.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps curl from using signals for timeouts, since senders call this from worker threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl reads the body straight from request.body during perform; the explicit size lets it
        // hold any bytes, zeros included.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
        if (!request.caFile.empty()) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
        }
        if (const CURLcode code = curl_easy_perform(curl); code != CURLE_OK) {
            // The library's text for the code alone: its error buffer may quote the URL.
            return {.error = curl_easy_strerror(code)};
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // Every status, 4xx and 5xx included, comes back as an answer, and the caller judges it.
        return {.status = static_cast<int>(status)};
    }
};

} // namespace

std::unique_ptr<HttpClient> MakePlatformHttpClient() {
    static std::once_flag initialised;
    // curl_global_init runs only on the first call, even when several threads ask at once.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return std::make_unique<CurlHttpClient>();
}
