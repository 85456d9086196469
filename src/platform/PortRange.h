#pragma once

#include <cstdint>
#include <string>

// An inclusive range of I/O ports, the way the kernel lists them.
struct PortRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    std::uint64_t Count() const { return last - first + 1; }
    bool Contains(std::uint64_t port) const { return first <= port && port <= last; }
    bool Overlaps(const PortRange& other) const {
        return first <= other.last && other.first <= last;
    }
    bool operator==(const PortRange&) const = default;
};

// "0x295-0x296".
std::string HexText(const PortRange& range);
