// The live page as serve answers for it on the wire: the page's files as written in web/, gzipped
// or not, with their header fields; the state and the history of a running simulated board.
#include "LoopbackHttp.h"
#include "ServeProcess.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Paths are built from SORVANE_SOURCE_DIR, so served bytes are compared with the files in that
// source tree.
const std::filesystem::path kWeb = std::filesystem::path(SORVANE_SOURCE_DIR) / "web";
// The uplot files come from the dist folder under web/node_modules and are served under shorter
// targets.
const std::filesystem::path kUplot = kWeb / "node_modules" / "uplot" / "dist";

struct PageFile {
    std::string target;
    std::filesystem::path source;
    std::string contentType;
};

// Each target, the file its body must equal once decoded, and the Content-Type it must carry. The
// two uplot entries map to minified files.
const PageFile kPageFiles[] = {
    {"/", kWeb / "index.html", "text/html; charset=utf-8"},
    {"/page.js", kWeb / "page.js", "text/javascript; charset=utf-8"},
    {"/page.css", kWeb / "page.css", "text/css; charset=utf-8"},
    {"/icon.svg", kWeb / "icon.svg", "image/svg+xml"},
    {"/uplot.js", kUplot / "uPlot.iife.min.js", "text/javascript; charset=utf-8"},
    {"/uplot.css", kUplot / "uPlot.min.css", "text/css; charset=utf-8"},
};

// On a failed request, a non-fatal failure is recorded and a default HttpReply with status 0 and
// no headers or body is returned, so the following expectations fail instead of dereferencing an
// empty optional.
HttpReply Request(std::uint16_t port, std::string_view method, const std::string& target,
                  const RequestFields& fields = {}) {
    std::string error;
    const auto reply = LoopbackRequest(port, method, target, error, 10'000, fields);
    EXPECT_TRUE(reply) << error;
    return reply.value_or(HttpReply{});
}

// What gzip itself makes of a body.
std::string Gunzip(const TempFolder& directory, const std::string& body) {
    // The body is decoded by the gzip program, not by the server's own code. gzip -dc reads the
    // packed file, and its output lands in the unpacked one. A nonzero exit is reported, and the
    // unpacked file is read anyway.
    const auto packed = directory.Path() / "body.gz";
    const auto unpacked = directory.Path() / "body";
    WriteWholeFile(packed, body);
    ChildProcess gzip("gzip", {"-dc"}, unpacked, packed);
    EXPECT_EQ(gzip.WaitForExit(10s), 0) << gzip.Output();
    return ReadWholeFile(unpacked);
}

// HttpReply keys are lower case, and operator[] inserts an empty value for a missing field, so a
// missing field fails as a mismatch against the expected text; this is why the reply is taken by
// non-const reference.
void ExpectSecurityFields(HttpReply& reply) {
    EXPECT_EQ(reply.headers["content-security-policy"], "default-src 'self'");
    EXPECT_EQ(reply.headers["x-content-type-options"], "nosniff");
    EXPECT_EQ(reply.headers["referrer-policy"], "no-referrer");
}

class PageServeTest : public testing::Test {
protected:
    // serve is started in the fixture's member initializers, and gtest builds a fresh fixture per
    // test, so each test gets its own serve. SetUp only asserts that it became ready.
    void SetUp() override { ASSERT_TRUE(serve.Ready()) << serve.Output(); }

    TempFolder directory;
    // Declared after directory, so the folder exists before serve writes its output into it.
    ServeProcess serve{directory.Path()};
};

TEST_F(PageServeTest, EachFileIsTheOneInWebGzippedOrPlainWithItsFields) {
    for (const PageFile& file : kPageFiles) {
        SCOPED_TRACE(file.target);
        const std::string source = ReadWholeFile(file.source);
        ASSERT_FALSE(source.empty()) << file.source;

        // An Accept-Encoding that lists br and deflate unweighted and gzip at q=0.8 must still get
        // gzip. Content-Length is checked against the compressed body.
        HttpReply gzipped = Request(serve.Port(), "GET", file.target,
                                    {{"Accept-Encoding", "br, gzip;q=0.8, deflate"}});
        EXPECT_EQ(gzipped.status, 200);
        EXPECT_EQ(gzipped.headers["content-encoding"], "gzip");
        EXPECT_EQ(gzipped.headers["content-type"], file.contentType);
        EXPECT_EQ(gzipped.headers["vary"], "Accept-Encoding");
        EXPECT_EQ(gzipped.headers["cache-control"], "no-cache");
        EXPECT_EQ(gzipped.headers["content-length"], std::to_string(gzipped.body.size()));
        ExpectSecurityFields(gzipped);
        EXPECT_EQ(Gunzip(directory, gzipped.body), source);

        // Each value leaves gzip unasked or refused: an empty string omits the field, then gzip at
        // q=0, only other codings, or identity. Each must get the plain file.
        for (const std::string acceptEncoding : {"", "gzip;q=0", "deflate, br", "identity"}) {
            SCOPED_TRACE("Accept-Encoding: " + acceptEncoding);
            RequestFields fields;
            if (!acceptEncoding.empty()) {
                fields["Accept-Encoding"] = acceptEncoding;
            }
            HttpReply plain = Request(serve.Port(), "GET", file.target, fields);
            EXPECT_EQ(plain.status, 200);
            EXPECT_EQ(plain.headers.count("content-encoding"), 0u);
            EXPECT_EQ(plain.body, source);
            // The plain and gzipped forms must share one ETag, so a validator from either form
            // applies to both.
            EXPECT_EQ(plain.headers["etag"], gzipped.headers["etag"]);
            ExpectSecurityFields(plain);
        }

        // HEAD with gzip accepted reports the compressed length a GET would get, but carries no
        // body.
        HttpReply head = Request(serve.Port(), "HEAD", file.target, {{"Accept-Encoding", "gzip"}});
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.headers["content-length"], std::to_string(gzipped.body.size()));
        EXPECT_EQ(head.body, "");

        // Sending back the gzipped reply's ETag in If-None-Match must give 304 with no body and
        // the same ETag.
        HttpReply cached =
            Request(serve.Port(), "GET", file.target,
                    {{"Accept-Encoding", "gzip"}, {"If-None-Match", gzipped.headers["etag"]}});
        EXPECT_EQ(cached.status, 304);
        EXPECT_EQ(cached.body, "");
        EXPECT_EQ(cached.headers["etag"], gzipped.headers["etag"]);
    }
}

// Asks the running simulated serve for its current state, then for a 5-minute history of 300
// points.
TEST_F(PageServeTest, StateAndHistoryOfTheRunningBoard) {
    HttpReply stateReply = Request(serve.Port(), "GET", "/state.json");
    EXPECT_EQ(stateReply.status, 200);
    EXPECT_EQ(stateReply.headers["content-type"], "application/json; charset=utf-8");
    EXPECT_EQ(stateReply.headers["cache-control"], "no-store");
    ExpectSecurityFields(stateReply);
    const Json state = Json::parse(stateReply.body);
    EXPECT_EQ(state["simulated"], true);
    ASSERT_EQ(state["readings"].size(), 8u);

    // 5 minutes is 300000 ms, spread over 300 points, which gives a step of 1000 ms; the answer
    // must report exactly that.
    HttpReply historyReply = Request(serve.Port(), "GET", "/history.json?range=5m&points=300");
    EXPECT_EQ(historyReply.status, 200);
    EXPECT_EQ(historyReply.headers["cache-control"], "no-store");
    ExpectSecurityFields(historyReply);
    const Json history = Json::parse(historyReply.body);
    EXPECT_EQ(history["points"], 300);
    EXPECT_EQ(history["step"], 1000);
    ASSERT_EQ(history["series"].size(), 8u);
    // Serve has ticked for a moment: the last points have values, the first are a gap.
    const Json& cpu = history["series"][0]["avg"];
    ASSERT_EQ(cpu.size(), 300u);
    EXPECT_TRUE(cpu[0].is_null());
    EXPECT_FALSE(cpu[299].is_null());
    // The points end after the latest tick, which is no older than the state fetched before.
    EXPECT_GT(history["start"].get<std::int64_t>() + 300'000, state["time"].get<std::int64_t>());

    // A points value that is not a number, and a range of 1d, must both be refused with 400.
    for (const char* target : {"/history.json?range=1h&points=abc", "/history.json?range=1d"}) {
        SCOPED_TRACE(target);
        HttpReply refused = Request(serve.Port(), "GET", target);
        EXPECT_EQ(refused.status, 400);
        // Exactly one newline in the refusal body.
        EXPECT_EQ(std::count(refused.body.begin(), refused.body.end(), '\n'), 1) << refused.body;
        ExpectSecurityFields(refused);
    }
}

} // namespace
