/*
 * Parses the text of /proc/ioports into indented entries and finds the first requested port range
 * that a driver's entry overlaps. ParseEntries cuts the text into lines and keeps those that
 * ParseEntry accepts. InnermostClaim then picks, for one requested range, the deepest overlapping
 * entry that is not a resource window. FindClaim tries the ranges in the caller's order and
 * returns the first hit, with the owner copied out of the text.
 */
#include "platform/IoportsClaim.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <regex>
#include <vector>

namespace {

// "  0290-0297 : it87": indentation, first and last port in hex, the holder's name.
const std::regex kEntryLine(R"(( *)([0-9a-fA-F]+)-([0-9a-fA-F]+) : (.+))");
// A PCI device's address: domain, bus, device, function.
const std::regex kPciDeviceAddress(R"([0-9a-fA-F]{4,}:[0-9a-fA-F]{2}:[0-9a-fA-F]{2}\.[0-7])");
constexpr std::array<std::string_view, 2> kWindowPrefixes = {"PCI Bus ", "pnp "};

struct IoportsEntry {
    std::size_t depth = 0;
    PortRange range;
    // A view into the text given to ParseEntries, so entries must not outlive it; FindClaim copies
    // the name before returning.
    std::string_view name;
};

using LineMatch = std::match_results<std::string_view::const_iterator>;

std::optional<std::uint64_t> ParseHex(std::string_view digits) {
    std::uint64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return result.ec == std::errc() ? std::optional(value) : std::nullopt;
}

std::optional<IoportsEntry> ParseEntry(std::string_view line) {
    LineMatch match;
    // A line that does not match the whole pattern is skipped instead of failing the parse.
    if (!std::regex_match(line.begin(), line.end(), match, kEntryLine)) {
        return std::nullopt;
    }
    const auto group = [&](std::size_t index) {
        return line.substr(static_cast<std::size_t>(match.position(index)),
                           static_cast<std::size_t>(match.length(index)));
    };
    const auto first = ParseHex(group(2));
    const auto last = ParseHex(group(3));
    // from_chars fails on digits beyond 64 bits, and a reversed range such as 0297-0290 is
    // dropped, since Overlaps assumes first <= last.
    if (!first || !last || *last < *first) {
        return std::nullopt;
    }
    // Depth is the count of leading spaces: "  0290-0297 : it87" has depth 2, deeper than an
    // unindented parent at 0.
    return IoportsEntry{group(1).size(), {*first, *last}, group(4)};
}

std::vector<IoportsEntry> ParseEntries(std::string_view text) {
    std::vector<IoportsEntry> entries;
    while (!text.empty()) {
        // find gives npos on a last line without a newline; min turns that into the text's end.
        const auto end = std::min(text.find('\n'), text.size());
        if (auto entry = ParseEntry(text.substr(0, end))) {
            entries.push_back(*entry);
        }
        // Skips the newline too; on the last line min stops at the size, so remove_prefix never
        // runs past the end.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return entries;
}

bool IsResourceWindow(std::string_view name) {
    const bool windowPrefix = std::any_of(kWindowPrefixes.begin(), kWindowPrefixes.end(),
                                          [name](auto prefix) { return name.starts_with(prefix); });
    return windowPrefix || std::regex_match(name.begin(), name.end(), kPciDeviceAddress);
}

const IoportsEntry* InnermostClaim(const std::vector<IoportsEntry>& entries,
                                   const PortRange& requested) {
    const IoportsEntry* innermost = nullptr;
    for (const auto& entry : entries) {
        // Only a strictly greater depth replaces the pick, so of two overlapping claims at one
        // depth the earlier is kept. Example: request 0x295-0x296 with "0000-0cf7 : PCI Bus
        // 0000:00" at depth 0 and "  0290-0297 : it87" at depth 2. The bus is a window and is
        // passed over, so it87 is named.
        if (entry.range.Overlaps(requested) && !IsResourceWindow(entry.name) &&
            (!innermost || entry.depth > innermost->depth)) {
            innermost = &entry;
        }
    }
    return innermost;
}

} // namespace

std::optional<IoportsClaim> FindClaim(std::string_view procIoports,
                                      std::span<const PortRange> ranges) {
    const auto entries = ParseEntries(procIoports);
    for (const auto& requested : ranges) {
        // An earlier range's claim is reported even when a later range is also held.
        if (const auto* claim = InnermostClaim(entries, requested)) {
            return IoportsClaim{std::string(claim->name), claim->range, requested};
        }
    }
    return std::nullopt;
}

std::string DescribeClaim(const IoportsClaim& claim) {
    return "ports " + HexText(claim.requested) + " are held by the kernel driver \"" + claim.owner +
           "\" (" + HexText(claim.claimed) + " in " + std::string(kProcIoportsPath) +
           "); unload it first";
}
