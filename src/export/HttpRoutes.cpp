#include "export/HttpRoutes.h"

#include "export/PrometheusText.h"

namespace {

constexpr int kOk = 200;
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowed = 405;
constexpr int kServiceUnavailable = 503;

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";
constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kJson = "application/json; charset=utf-8";

constexpr std::string_view kIndexPage =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>Sorvane</title></head><body>\n"
    "<h1>Sorvane</h1>\n"
    "<ul>\n"
    "<li><a href=\"metrics\">metrics</a>: Prometheus text format</li>\n"
    "<li><a href=\"data.json\">data.json</a>: the sensor tree</li>\n"
    "</ul>\n"
    "</body></html>\n";

std::string_view PathOf(std::string_view target) {
    return target.substr(0, target.find('?'));
}

HttpResponse Plain(int status, std::string_view text) {
    return {status, kPlainText, std::string(text), {}};
}

} // namespace

HttpResponse Route(std::string_view method, std::string_view target, const PublishedPages* pages) {
    if (method != "GET" && method != "HEAD") {
        HttpResponse response = Plain(kMethodNotAllowed, "method not allowed: read-only\n");
        response.allow = "GET, HEAD";
        return response;
    }
    const std::string_view path = PathOf(target);
    if (path == "/") {
        return {kOk, kHtml, std::string(kIndexPage), {}};
    }
    if (path != "/metrics" && path != "/data.json") {
        return Plain(kNotFound, "not found\n");
    }
    if (pages == nullptr) {
        return Plain(kServiceUnavailable, "no readings published yet\n");
    }
    if (path == "/metrics") {
        return {kOk, kPrometheusContentType, pages->metrics, {}};
    }
    return {kOk, kJson, pages->sensorTree, {}};
}
