#pragma once

#include <string>
#include <string_view>

// The documents the export serves, rendered from one snapshot.
struct PublishedPages {
    std::string metrics;    // Prometheus text
    std::string sensorTree; // JSON
};

struct HttpResponse {
    int status;
    std::string_view contentType;
    std::string body;
    std::string_view allow; // the Allow header's value, on 405 only
};

// What the read-only server answers: GET or HEAD of "/" (a page linking the others), "/metrics"
// and "/data.json"; 404 for any other path, 405 for any other method, whatever the path; 503 for
// the documents while nothing has been published (`pages` null). A query string is ignored.
// The body is a GET's: the server leaves it out for HEAD.
HttpResponse Route(std::string_view method, std::string_view target, const PublishedPages* pages);
