/*
 * Implements HttpClient POST requests over WinHTTP. Post converts the UTF-8 URL to wide text and
 * splits it into host, port, path and query. It then opens the session, connection and request
 * handles in that order, and InternetHandle closes each one on every return. Headers are added one
 * by one, the body is sent in one piece, and the answer is the numeric status. A step that fails
 * returns its name together with the system's message, through LastError.
 */
#include "notify/HttpClient.h"

#include "platform/win/CodePageText.h"
#include "platform/win/Win32Error.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>

namespace {

struct InternetCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

HttpAnswer LastError(const char* step) {
    // LastError has to be called right after the failing WinHTTP call, before anything else can
    // change the thread's last error.
    return {.error = std::string(step) + ": " + LastWin32Error().message()};
}

// The system's HTTP stack, its TLS and its certificate store. A private CA is trusted through
// the store (a `ca_file` is not read here): WinHTTP takes no CA file per request, and no
// certificate check is ever switched off.
class WinHttpClient : public HttpClient {
public:
    HttpAnswer Post(const HttpPost& request) override {
        std::wstring url = WideFromUtf8(request.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof(parts);
        // A nonzero length with a null pointer asks WinHttpCrackUrl to point into `url` rather
        // than copy, so `url` must outlive these pointers.
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) {
            return {.error = "the URL is not a valid http or https URL"};
        }
        // The cracked pointers and lengths refer into `url`; the strings built here copy the parts
        // out.
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                  std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        // Any scheme other than https gets a plain, unencrypted request.
        const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

        // Uses WinHTTP's default proxy setting, with no proxy named here.
        const InternetHandle session(WinHttpOpen(L"Sorvane", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                                 0));
        if (!session) {
            return LastError("the HTTP client could not start");
        }
        const int timeout = static_cast<int>(request.timeoutMs);
        // The same limit applies to resolving, connecting, sending and receiving separately, so a
        // request can take longer than timeoutMs in total.
        WinHttpSetTimeouts(session.get(), timeout, timeout, timeout, timeout);
        const InternetHandle connection(
            WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
        if (!connection) {
            return LastError("no connection");
        }
        const InternetHandle call(
            WinHttpOpenRequest(connection.get(), L"POST", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                               WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
        if (!call) {
            return LastError("no request");
        }
        for (const auto& [name, value] : request.headers) {
            // WinHTTP takes headers as wide text, one "name: value" line per call.
            const std::wstring line = WideFromUtf8(name + ": " + value);
            WinHttpAddRequestHeaders(call.get(), line.c_str(), static_cast<DWORD>(line.size()),
                                     WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
        }
        const auto size = static_cast<DWORD>(request.body.size());
        // The body length is passed both as the data length and as the total length, so the whole
        // body goes in this one call; the const_cast is there because the API takes a non-const
        // pointer.
        if (!WinHttpSendRequest(call.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                const_cast<char*>(request.body.data()), size, size, 0) ||
            !WinHttpReceiveResponse(call.get(), nullptr)) {
            return LastError("no answer");
        }
        DWORD status = 0;
        DWORD length = sizeof(status);
        // FLAG_NUMBER returns the status as a DWORD rather than as text.
        if (!WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &length,
                                 WINHTTP_NO_HEADER_INDEX)) {
            return LastError("no status");
        }
        // Every status, error codes included, is returned as it is for the caller to judge.
        return {.status = static_cast<int>(status)};
    }
};

} // namespace

std::unique_ptr<HttpClient> MakePlatformHttpClient() {
    return std::make_unique<WinHttpClient>();
}
