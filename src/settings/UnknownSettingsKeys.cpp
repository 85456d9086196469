#include "settings/UnknownSettingsKeys.h"

#include "settings/SettingsFields.h"

#include <algorithm>
#include <optional>
#include <set>

namespace {

// A misspelling is at most this many single-character edits away from the key meant.
constexpr std::size_t kMaxEdits = 2;

std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Every path that leads to or names a setting: "alarms", "alarms.cpu_temp", ...
std::set<JsonPath> KnownPaths() {
    std::set<JsonPath> known;
    for (const SettingsField& field : SettingsFields()) {
        const JsonPath path = KeyPath(field.key);
        for (std::size_t length = 1; length <= path.size(); ++length) {
            known.insert(JsonPath(path.begin(), path.begin() + length));
        }
    }
    return known;
}

// The known key beside `path` (same parent) spelled closest to it, when close enough.
std::optional<JsonPath> NearestKnown(const JsonPath& path, const std::set<JsonPath>& known) {
    std::optional<JsonPath> nearest;
    std::size_t best = kMaxEdits + 1;
    for (const JsonPath& candidate : known) {
        if (candidate.size() != path.size() ||
            !std::equal(path.begin(), path.end() - 1, candidate.begin())) {
            continue;
        }
        if (const std::size_t edits = EditDistance(path.back(), candidate.back()); edits < best) {
            best = edits;
            nearest = candidate;
        }
    }
    return nearest;
}

} // namespace

std::vector<SettingsError> UnknownSettingsKeys(const std::string& file,
                                               const JsonKeyPositions& positions) {
    const std::set<JsonPath> known = KnownPaths();
    std::vector<std::pair<TextPosition, SettingsError>> unknown;
    // The keys come in the order of their paths, each key's own members right after it: the
    // last key reported is the only one that can hold the next.
    std::optional<JsonPath> lastReported;
    for (const auto& [path, position] : positions.keys) {
        const bool inShared = known.contains(JsonPath{path.front()});
        const bool underReported =
            lastReported && lastReported->size() < path.size() &&
            std::equal(lastReported->begin(), lastReported->end(), path.begin());
        if (known.contains(path) || underReported) {
            continue;
        }
        const std::optional<JsonPath> nearest = NearestKnown(path, known);
        if (!inShared && !nearest) {
            continue; // a section of a front-end's own
        }
        lastReported = path;
        std::string reason = "unknown key, kept but not used";
        if (nearest) {
            reason += "; did you mean " + DottedKey(*nearest) + "?";
        }
        unknown.push_back({position, SettingsError{SettingsErrorKind::UnknownKey, file,
                                                   DottedKey(path), position, std::move(reason)}});
    }
    std::ranges::stable_sort(unknown, [](const auto& a, const auto& b) {
        return std::pair(a.first.line, a.first.column) < std::pair(b.first.line, b.first.column);
    });
    std::vector<SettingsError> warnings;
    for (auto& [position, warning] : unknown) {
        warnings.push_back(std::move(warning));
    }
    return warnings;
}
