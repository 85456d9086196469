#include "export/HttpRoutes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const PublishedPages kPages{"sorvane_simulated 1\n", R"({"id":0})"};

TEST(HttpRoutesTest, ReadOnlyRoutes) {
    struct RouteCase {
        std::string method;
        std::string target;
        bool published;
        int status;
        std::string contentType; // the part before any parameter
        std::string body;        // empty: not compared
        std::string allow;
    };
    const RouteCase cases[] = {
        {"GET", "/metrics", true, 200, "text/plain; version=0.0.4", kPages.metrics, ""},
        {"HEAD", "/metrics", true, 200, "text/plain; version=0.0.4", kPages.metrics, ""},
        {"GET", "/metrics?name[]=x", true, 200, "text/plain; version=0.0.4", kPages.metrics, ""},
        {"GET", "/data.json", true, 200, "application/json", kPages.sensorTree, ""},
        {"GET", "/", true, 200, "text/html", "", ""},
        {"GET", "/?", false, 200, "text/html", "", ""},
        {"GET", "/metrics", false, 503, "text/plain", "", ""},
        {"GET", "/data.json", false, 503, "text/plain", "", ""},
        {"GET", "/metrics/", true, 404, "text/plain", "", ""},
        {"GET", "/data.json.bak", true, 404, "text/plain", "", ""},
        {"GET", "/index.html", true, 404, "text/plain", "", ""},
        {"GET", "", true, 404, "text/plain", "", ""},
        {"GET", "http://host/metrics", true, 404, "text/plain", "", ""},
        {"get", "/metrics", true, 405, "text/plain", "", "GET, HEAD"},
        {"POST", "/metrics", true, 405, "text/plain", "", "GET, HEAD"},
        {"PUT", "/data.json", true, 405, "text/plain", "", "GET, HEAD"},
        {"DELETE", "/", true, 405, "text/plain", "", "GET, HEAD"},
        {"OPTIONS", "/nowhere", true, 405, "text/plain", "", "GET, HEAD"},
        {"PATCH", "/metrics", false, 405, "text/plain", "", "GET, HEAD"},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target + (c.published ? "" : " (nothing published)"));
        const HttpResponse response = Route(c.method, c.target, c.published ? &kPages : nullptr);
        EXPECT_EQ(response.status, c.status);
        const std::string type(response.contentType);
        EXPECT_EQ(type.substr(0, c.contentType.size()), c.contentType);
        EXPECT_NE(type.find("charset=utf-8"), std::string::npos);
        if (!c.body.empty()) {
            EXPECT_EQ(response.body, c.body);
        }
        EXPECT_EQ(response.allow, c.allow);
    }
}

TEST(HttpRoutesTest, TheIndexLinksBothDocuments) {
    const HttpResponse response = Route("GET", "/", &kPages);
    EXPECT_NE(response.body.find("href=\"metrics\""), std::string::npos);
    EXPECT_NE(response.body.find("href=\"data.json\""), std::string::npos);
}

} // namespace
