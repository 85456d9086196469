/*
 * Drives Route directly with hand-built requests and checks each answer's status, content type,
 * caching headers and body coding, with no socket involved. kPages stands for documents already
 * published, a null pages pointer for nothing published yet, and a null history reader for no
 * history shared. Gzipped bodies are inflated with InflateGzip, so compressed and plain answers
 * are compared with the same document. Get always passes kPages and no reader, so the history
 * tests call Route themselves with a HistoryReader over a SharedHistory.
 */
#include "export/HttpRoutes.h"
#include "export/Gzip.h"
#include "export/HistoryReader.h"
#include "support/SteadyReadings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Published documents that the routes must send back unchanged; the tests check only that response
// bodies equal them, never what they contain.
const PublishedPages kPages{"sorvane_simulated 1\n", R"({"id":0})", R"({"host":"lab"})",
                            R"({"time":1})"};

// The value of a header field, empty when absent.
std::string Field(const HttpResponse& response, std::string_view name) {
    for (const HttpField& field : response.fields) {
        if (field.name == name) {
            return std::string(field.value);
        }
    }
    return {};
}

// GET against the published pages with no history reader. gzip defaults to true, so most tests
// take the compressed path, and an empty ifNoneMatch means no validator was sent.
HttpResponse Get(std::string_view target, bool gzip = true, std::string_view ifNoneMatch = {}) {
    return Route({"GET", target, gzip, ifNoneMatch}, &kPages, nullptr);
}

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
    // 503 rows pass no pages. The 404 rows show that the path must match exactly: no trailing
    // slash, suffix, doubled slash, subfolder, empty target or absolute form. The 405 rows show
    // that the method is checked case-sensitively and before both the path and publication, since
    // an unknown path or nothing published still gives 405 with GET and HEAD in Allow. Page files
    // answer 200 even with nothing published, and a query string is ignored there.
    const RouteCase cases[] = {
        {"GET", "/metrics", true, 200, "text/plain; version=0.0.4", kPages.metrics, ""},
        {"HEAD", "/metrics", true, 200, "text/plain; version=0.0.4", kPages.metrics, ""},
        {"GET", "/metrics?name[]=x", true, 200, "text/plain; version=0.0.4", kPages.metrics, ""},
        {"GET", "/data.json", true, 200, "application/json", kPages.sensorTree, ""},
        {"GET", "/state.json", true, 200, "application/json", kPages.state, ""},
        {"GET", "/live.json", true, 200, "application/json", kPages.live, ""},
        {"GET", "/", true, 200, "text/html", "", ""},
        {"GET", "/?", false, 200, "text/html", "", ""},
        {"HEAD", "/page.js", false, 200, "text/javascript", "", ""},
        {"GET", "/page.css", true, 200, "text/css", "", ""},
        {"GET", "/uplot.js", true, 200, "text/javascript", "", ""},
        {"GET", "/uplot.css", true, 200, "text/css", "", ""},
        {"GET", "/metrics", false, 503, "text/plain", "", ""},
        {"GET", "/data.json", false, 503, "text/plain", "", ""},
        {"GET", "/state.json", false, 503, "text/plain", "", ""},
        {"GET", "/live.json", false, 503, "text/plain", "", ""},
        {"GET", "/history.json?range=5m", true, 503, "text/plain", "", ""}, // no history shared
        {"GET", "/metrics/", true, 404, "text/plain", "", ""},
        {"GET", "/data.json.bak", true, 404, "text/plain", "", ""},
        {"GET", "/index.html", true, 404, "text/plain", "", ""},
        {"GET", "//page.js", true, 404, "text/plain", "", ""},
        {"GET", "/web/page.js", true, 404, "text/plain", "", ""},
        {"GET", "", true, 404, "text/plain", "", ""},
        {"GET", "http://host/metrics", true, 404, "text/plain", "", ""},
        {"get", "/metrics", true, 405, "text/plain", "", "GET, HEAD"},
        {"POST", "/metrics", true, 405, "text/plain", "", "GET, HEAD"},
        {"PUT", "/data.json", true, 405, "text/plain", "", "GET, HEAD"},
        {"DELETE", "/", true, 405, "text/plain", "", "GET, HEAD"},
        {"POST", "/state.json", true, 405, "text/plain", "", "GET, HEAD"},
        {"POST", "/history.json?range=5m", true, 405, "text/plain", "", "GET, HEAD"},
        {"OPTIONS", "/nowhere", true, 405, "text/plain", "", "GET, HEAD"},
        {"PATCH", "/metrics", false, 405, "text/plain", "", "GET, HEAD"},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target + (c.published ? "" : " (nothing published)"));
        const HttpResponse response =
            Route({c.method, c.target, true, {}}, c.published ? &kPages : nullptr, nullptr);
        EXPECT_EQ(response.status, c.status);
        const std::string type(response.contentType);
        // Only the leading part is compared, so a trailing charset parameter is allowed; every
        // answer, errors included, must still carry charset=utf-8.
        EXPECT_EQ(type.substr(0, c.contentType.size()), c.contentType);
        EXPECT_NE(type.find("charset=utf-8"), std::string::npos);
        if (!c.body.empty()) {
            const bool gzip = Field(response, "Content-Encoding") == "gzip";
            // The coding the response declares is undone first, so a row holds whether or not that
            // route compresses.
            EXPECT_EQ(gzip ? InflateGzip(response.body) : response.body, c.body);
        }
        // Allow is filled only on 405 answers; every other row requires it to be empty.
        EXPECT_EQ(response.allow, c.allow);
    }
}

// A gzip member as `gzip -9n` writes it (RFC 1952): the magic bytes, deflate, no name and no
// time stamp, maximum compression.
void ExpectGzipNoNameNoTime(const std::string& body) {
    // 18 bytes is the smallest possible member: a 10-byte header plus an 8-byte trailer, before
    // any deflate data.
    ASSERT_GE(body.size(), 18u);
    EXPECT_EQ(static_cast<unsigned char>(body[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(body[1]), 0x8B);
    EXPECT_EQ(body[2], 8) << "deflate";
    EXPECT_EQ(body[3], 0) << "no flags: no name, no comment";
    EXPECT_EQ(body.substr(4, 4), std::string(4, '\0')) << "no time stamp";
    EXPECT_EQ(body[8], 2) << "maximum compression";
}

TEST(HttpRoutesTest, PageFilesGoOutGzippedOrPlainWithTagsAndRevalidation) {
    for (const char* target :
         {"/", "/page.js", "/page.css", "/icon.svg", "/uplot.js", "/uplot.css"}) {
        SCOPED_TRACE(target);
        const HttpResponse gzipped = Get(target, true);
        const HttpResponse plain = Get(target, false);
        ASSERT_EQ(gzipped.status, 200);
        ASSERT_EQ(plain.status, 200);
        EXPECT_EQ(Field(gzipped, "Content-Encoding"), "gzip");
        EXPECT_EQ(Field(plain, "Content-Encoding"), "");
        ExpectGzipNoNameNoTime(gzipped.body);
        EXPECT_FALSE(plain.body.empty());
        // Compression must actually shrink each of these files, so a gzipped body that is no
        // smaller fails the test.
        EXPECT_LT(gzipped.body.size(), plain.body.size());
        EXPECT_EQ(Field(gzipped, "Vary"), "Accept-Encoding");
        EXPECT_EQ(Field(gzipped, "Cache-Control"), "no-cache");

        const std::string etag = Field(gzipped, "ETag");
        // A quoted tag needs at least one character between its two quotes, hence the minimum of
        // three.
        ASSERT_GE(etag.size(), 3u);
        EXPECT_EQ(etag.front(), '"');
        EXPECT_EQ(etag.back(), '"');
        EXPECT_EQ(Field(plain, "ETag"), etag) << "one tag for both codings of one file";

        // An exact tag, the tag inside a comma-separated list, its weak W/ form and the wildcard
        // must all match, so the comparison scans lists and ignores the weak prefix.
        for (const std::string& ifNoneMatch :
             {etag, "\"other\", " + etag, "W/" + etag, std::string("*")}) {
            SCOPED_TRACE(ifNoneMatch);
            const HttpResponse cached = Get(target, true, ifNoneMatch);
            EXPECT_EQ(cached.status, 304);
            EXPECT_EQ(cached.body, "");
            EXPECT_EQ(Field(cached, "ETag"), etag);
        }
        // A tag that does not match gets the whole file again.
        EXPECT_EQ(Get(target, true, "\"other\"").status, 200);
    }
    // Tags differ between files, so a tag cached for one path cannot revalidate another.
    EXPECT_NE(Field(Get("/"), "ETag"), Field(Get("/page.js"), "ETag"));
}

TEST(HttpRoutesTest, DocumentsOfTheMomentAreNeverCached) {
    for (const char* target : {"/metrics", "/data.json", "/state.json", "/live.json"}) {
        SCOPED_TRACE(target);
        const HttpResponse response = Get(target);
        // Documents that change every tick are marked no-store and carry no tag, so no conditional
        // request can turn them into a 304.
        EXPECT_EQ(Field(response, "Cache-Control"), "no-store");
        EXPECT_EQ(Field(response, "ETag"), "");
    }
    // The metrics text goes out uncompressed even though Get accepts gzip.
    EXPECT_EQ(Field(Get("/metrics"), "Content-Encoding"), "");
}

TEST(HttpRoutesTest, TheJsonDocumentsGoOutGzipOnlyToAClientThatTakesIt) {
    const auto shared = std::make_shared<SharedHistory>();
    // One Add gives the history a tick, so the route answers 200 instead of the 503 an empty
    // history gets.
    shared->Add(SteadyReadings(1'000'000));
    HistoryReader reader(shared);
    const std::string history =
        Route({"GET", "/history.json?range=5m&points=10", false, {}}, &kPages, &reader).body;
    // A body that starts with a brace shows a JSON answer and not a one-line refusal, so the
    // comparisons below mean something.
    ASSERT_TRUE(history.starts_with("{")) << history;
    const std::pair<const char*, std::string> documents[] = {
        {"/state.json", kPages.state},
        {"/data.json", kPages.sensorTree},
        {"/history.json?range=5m&points=10", history},
    };
    for (const auto& [target, document] : documents) {
        SCOPED_TRACE(target);
        const HttpResponse gzipped = Route({"GET", target, true, {}}, &kPages, &reader);
        const HttpResponse plain = Route({"GET", target, false, {}}, &kPages, &reader);
        EXPECT_EQ(Field(gzipped, "Content-Encoding"), "gzip");
        EXPECT_EQ(Field(gzipped, "Vary"), "Accept-Encoding");
        EXPECT_EQ(InflateGzip(gzipped.body), document);
        EXPECT_EQ(Field(plain, "Content-Encoding"), "");
        EXPECT_EQ(plain.body, document);
    }
}

// Asked for every second, the live document is smaller than gzip's header and field would be.
TEST(HttpRoutesTest, TheLiveDocumentGoesOutAsItIsEvenToAClientThatTakesGzip) {
    // gzip is accepted, yet the body must be the live document exactly as published.
    const HttpResponse response = Get("/live.json", true);
    EXPECT_EQ(response.body, kPages.live);
    EXPECT_EQ(Field(response, "Content-Encoding"), "");
}

TEST(HttpRoutesTest, TheHistoryAnswersFromTheSharedHistoryAndRefusesBadParametersInOneLine) {
    const auto shared = std::make_shared<SharedHistory>();
    HistoryReader reader(shared);
    const HttpRequest request{"GET", "/history.json?range=5m&points=10", true, {}};
    // An empty shared history answers 503 until its first Add.
    EXPECT_EQ(Route(request, &kPages, &reader).status, 503) << "no tick yet";
    shared->Add(SteadyReadings(1'000'000));
    const HttpResponse answer = Route(request, &kPages, &reader);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(Field(answer, "Cache-Control"), "no-store");

    // A missing range, an unknown range, points of 0 or 2001 and an unknown parameter are each
    // refused, while points=10 with range=5m is accepted above.
    for (const char* target :
         {"/history.json", "/history.json?range=2h", "/history.json?range=5m&points=0",
          "/history.json?range=5m&points=2001", "/history.json?range=5m&x=1"}) {
        SCOPED_TRACE(target);
        const HttpResponse refused = Route({"GET", target, true, {}}, &kPages, &reader);
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.contentType, "text/plain; charset=utf-8");
        // A refusal is a single line: exactly one newline, and it is the last character.
        EXPECT_EQ(std::count(refused.body.begin(), refused.body.end(), '\n'), 1);
        EXPECT_TRUE(refused.body.ends_with("\n"));
    }
}

} // namespace
