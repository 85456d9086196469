/*
 * Maps each read-only request to its response: page files by entity tag, the published snapshot's
 * documents, and history queries through the reader. Route first refuses other methods, then
 * splits the target at the first '?', tries the page assets, then /history.json, then the four
 * snapshot paths, so an unknown path gets 404 even before anything is published. Page files are
 * revalidated and may answer 304; every other document is marked no-store, and JSON other than
 * live.json is gzipped when the client accepts it.
 */
#include "export/HttpRoutes.h"

#include "export/Gzip.h"
#include "export/HistoryReader.h"
#include "export/PageAssets.h"
#include "export/PrometheusText.h"

namespace {

constexpr int kOk = 200;
constexpr int kNotModified = 304;
constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowed = 405;
constexpr int kServiceUnavailable = 503;

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";
constexpr std::string_view kJson = "application/json; charset=utf-8";

// The page's files change only with the program: kept, but checked before each use.
constexpr HttpField kRevalidate{"Cache-Control", "no-cache"};
// Documents of the moment are never kept.
constexpr HttpField kNoStore{"Cache-Control", "no-store"};

// Every plain-text answer, refusals included, is marked no-store, so no cache keeps an error.
HttpResponse Plain(int status, std::string_view text) {
    return {status, kPlainText, std::string(text), {}, {kNoStore}};
}

// Sent as is, never compressed; used for /metrics and /live.json.
HttpResponse Document(std::string_view contentType, const std::string& body) {
    return {kOk, contentType, body, {}, {kNoStore}};
}

// A JSON document, gzip when the client takes it.
HttpResponse JsonDocument(const HttpRequest& request, std::string body) {
    HttpResponse response{kOk, kJson, std::move(body), {}, {kNoStore, {"Vary", "Accept-Encoding"}}};
    // Vary is set either way, so caches keep the gzip and plain copies apart.
    if (request.acceptsGzip) {
        response.body = CompressGzip(response.body);
        response.fields.push_back({"Content-Encoding", "gzip"});
    }
    return response;
}

// Weak comparison, as If-None-Match asks: the tag anywhere in the list, or "*".
bool Matches(std::string_view ifNoneMatch, std::string_view etag) {
    // A match is any occurrence of the tag's text in the header value.
    return ifNoneMatch == "*" || ifNoneMatch.find(etag) != std::string_view::npos;
}

HttpResponse Asset(const HttpRequest& request, const PageAsset& asset) {
    const std::string_view etag = asset.file->etag;
    HttpResponse response{
        kOk, asset.contentType, {}, {}, {{"ETag", etag}, kRevalidate, {"Vary", "Accept-Encoding"}}};
    // A 304 keeps the ETag and revalidation fields but leaves the body empty.
    if (!request.ifNoneMatch.empty() && Matches(request.ifNoneMatch, etag)) {
        response.status = kNotModified;
    } else if (request.acceptsGzip) {
        response.body = asset.Gzip();
        response.fields.push_back({"Content-Encoding", "gzip"});
    } else {
        response.body = asset.Inflated();
    }
    return response;
}

HttpResponse HistoryDocument(const HttpRequest& http, std::string_view query,
                             HistoryReader* history) {
    std::string error;
    const std::optional<HistoryRequest> request = ParseHistoryRequest(query, error);
    if (!request) {
        return Plain(kBadRequest, "bad request: " + error + "\n");
    }
    // A null reader gives the same 503 as a history with no tick yet.
    std::optional<std::string> json = history ? history->Json(*request) : std::nullopt;
    if (!json) {
        return Plain(kServiceUnavailable, "no readings in the history yet\n");
    }
    return JsonDocument(http, std::move(*json));
}

} // namespace

HttpResponse Route(const HttpRequest& request, const PublishedPages* pages,
                   HistoryReader* history) {
    // Compared case-sensitively, so "get" is refused too.
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse response = Plain(kMethodNotAllowed, "method not allowed: read-only\n");
        response.allow = "GET, HEAD";
        return response;
    }
    // For "/history.json?range=5m" the path is "/history.json" and the query "range=5m"; without
    // '?', npos keeps the whole target as the path and the query empty.
    const std::size_t question = request.target.find('?');
    const std::string_view path = request.target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? "" : request.target.substr(question + 1);
    if (const std::optional<PageAsset> asset = FindPageAsset(path)) {
        return Asset(request, *asset);
    }
    if (path == "/history.json") {
        return HistoryDocument(request, query, history);
    }
    if (path != "/metrics" && path != "/data.json" && path != "/state.json" &&
        path != "/live.json") {
        return Plain(kNotFound, "not found\n");
    }
    if (pages == nullptr) {
        return Plain(kServiceUnavailable, "no readings published yet\n");
    }
    if (path == "/metrics") {
        return Document(kPrometheusContentType, pages->metrics);
    }
    if (path == "/live.json") {
        return Document(kJson, pages->live);
    }
    // Only /data.json and /state.json reach here: the first takes the sensor tree, the other the
    // state.
    return JsonDocument(request, path == "/data.json" ? pages->sensorTree : pages->state);
}
