/*
 * Resolves a request path to one of the compiled-in page files by a linear scan of the generated
 * list, and pairs it with a content type chosen by the name's extension. The asset points into
 * that table, so its bytes stay embedded gzip until Inflated decompresses a copy.
 */
#include "export/PageAssets.h"

#include <array>

#include "export/Gzip.h"

namespace {

constexpr std::string_view kIndexName = "index.html";

struct ContentType {
    std::string_view extension;
    std::string_view type;
};

constexpr std::array<ContentType, 4> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".svg", "image/svg+xml"},
}};

// Unknown extensions fall back to the generic binary type.
std::string_view ContentTypeOf(std::string_view name) {
    for (const ContentType& entry : kContentTypes) {
        if (name.ends_with(entry.extension)) {
            return entry.type;
        }
    }
    return "application/octet-stream";
}

} // namespace

std::string_view PageAsset::Gzip() const {
    return {reinterpret_cast<const char*>(file->gzip.data()), file->gzip.size()};
}

std::string PageAsset::Inflated() const {
    return InflateGzip(Gzip());
}

std::optional<PageAsset> FindPageAsset(std::string_view path) {
    // The page has one address: "/", not "/index.html".
    if (!path.starts_with('/') || path.substr(1) == kIndexName) {
        return std::nullopt;
    }
    // An exact name match: "/app.js" looks up "app.js", and "/" looks up index.html.
    const std::string_view name = path == "/" ? kIndexName : path.substr(1);
    for (const EmbeddedFile& file : EmbeddedPageFiles()) {
        if (file.name == name) {
            return PageAsset{&file, ContentTypeOf(file.name)};
        }
    }
    return std::nullopt;
}
