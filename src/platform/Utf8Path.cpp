/*
 * Joins and splits UTF-8 paths by their text alone, with the platform's separators; on Windows
 * both slashes count and a backslash is written.
 */
#include "platform/Utf8Path.h"

#include <algorithm>

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
constexpr std::string_view kSeparators = "\\/";
constexpr char kDriveColon = ':';
#else
constexpr char kSeparator = '/';
constexpr std::string_view kSeparators = "/";
#endif

bool EndsInSeparator(std::string_view path) {
    return !path.empty() && kSeparators.find(path.back()) != std::string_view::npos;
}

// The root the path starts with ("/", and on Windows "C:\"), which keeps its separator.
std::size_t RootLength(std::string_view path) {
#ifdef _WIN32
    if (path.size() >= 3 && path[1] == kDriveColon &&
        kSeparators.find(path[2]) != std::string_view::npos) {
        return 3;
    }
#endif
    // On Windows "C:\x" has a root of 3; a leading separator gives 1; "C:x" and relative paths
    // give 0.
    return !path.empty() && kSeparators.find(path.front()) != std::string_view::npos ? 1 : 0;
}

} // namespace

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder leaves just the name, and a folder already ending in a separator gets none
    // added.
    if (!path.empty() && !EndsInSeparator(path)) {
        path += kSeparator;
    }
    return path.append(name);
}

std::string ParentFolder(std::string_view path) {
    const std::size_t root = RootLength(path);
    std::size_t end = path.find_last_of(kSeparators);
    // No separator past the root: "b.json" gives "" and "/b.json" gives "/".
    if (end == std::string_view::npos || end < root) {
        return std::string(path.substr(0, root));
    }
    // Backs over repeated separators, so "/a//b" gives "/a", and stops at the root, so "//b" gives
    // "/".
    while (end > root && kSeparators.find(path[end - 1]) != std::string_view::npos) {
        --end;
    }
    return std::string(path.substr(0, std::max(end, root)));
}
