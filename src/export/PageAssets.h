#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// One file of the live page as compiled in: its name in web/ (or uPlot's, as served), its bytes
// compressed once with `gzip -9n` at build time, and a strong entity tag of those bytes.
struct EmbeddedFile {
    std::string_view name;
    std::span<const unsigned char> gzip;
    std::string_view etag; // quoted
};

// Every file of the page; generated at build time.
std::span<const EmbeddedFile> EmbeddedPageFiles();

// A file as the server answers for it: "/" is index.html, "/NAME" any other file.
struct PageAsset {
    const EmbeddedFile* file;
    std::string_view contentType;

    std::string_view Gzip() const;
    // The file as it was written, for a client that does not take gzip.
    std::string Inflated() const;
};

// The asset served at `path`, if any.
std::optional<PageAsset> FindPageAsset(std::string_view path);
