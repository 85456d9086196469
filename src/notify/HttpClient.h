#pragma once

#include "monitor/Readings.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One HTTP(S) POST. Header values may be secrets: no client puts them in an answer.
struct HttpPost {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string caFile; // a private CA's certificates (PEM), beside the system's; empty for none
    TimeMs timeoutMs = 10'000;
};

// The status the server answered with, or 0 and why none came (without the URL).
struct HttpAnswer {
    int status = 0;
    std::string error = {};
};

// The platform's HTTP client: libcurl on Linux, WinHTTP on Windows. Certificates are always
// checked.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpAnswer Post(const HttpPost& request) = 0;
};

std::unique_ptr<HttpClient> MakePlatformHttpClient();
