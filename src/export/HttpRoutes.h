#pragma once

#include <string>
#include <string_view>
#include <vector>

class HistoryReader;

// The documents the export serves, rendered from one snapshot.
struct PublishedPages {
    std::string metrics;    // Prometheus text
    std::string sensorTree; // JSON
    std::string state;      // JSON, the live page's
    std::string live{};     // JSON, what of the state changes from tick to tick
};

struct HttpRequest {
    std::string_view method;
    std::string_view target;
    bool acceptsGzip = false;     // Accept-Encoding allows gzip
    std::string_view ifNoneMatch; // the If-None-Match header's value; empty when absent
};

struct HttpField {
    std::string_view name;
    std::string_view value;
};

struct HttpResponse {
    int status;
    std::string_view contentType;
    std::string body;
    std::string_view allow;          // the Allow header's value, on 405 only
    std::vector<HttpField> fields{}; // every other header field, Content-Length aside
};

// What the read-only server answers, GET or HEAD:
// - "/" the live page, and its script, style, icon and uPlot's files beside it: gzip as
//   compiled in when the client takes it, inflated otherwise; with an entity tag (304 when
//   If-None-Match has it) and to be revalidated before each use;
// - "/metrics", "/data.json", "/state.json" and "/live.json" from `pages`, 503 while nothing has
//   been published (`pages` null);
// - "/history.json?range=5m|1h|24h&points=N" from `history`, 400 with a one-line reason for bad
//   parameters, 503 while it holds no tick or no history is shared (null).
// The JSON documents are sent gzip when the client takes it, but for live.json: asked for every
// second and a few hundred bytes long, it would gain less than gzip's own header and field.
// 404 for any other path, 405 for any other method, whatever the path. Except for history.json,
// a query string is ignored.
// The body is a GET's: the server leaves it out for HEAD.
HttpResponse Route(const HttpRequest& request, const PublishedPages* pages, HistoryReader* history);
