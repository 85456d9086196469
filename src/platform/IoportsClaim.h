#pragma once

#include "platform/PortRange.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Where Linux lists the port ranges that the kernel and its drivers hold.
inline constexpr std::string_view kProcIoportsPath = "/proc/ioports";

// A kernel driver's hold on ports this program wants to drive.
struct IoportsClaim {
    std::string owner;   // the driver's name, as listed
    PortRange claimed;   // the driver's entry
    PortRange requested; // the range of ours that the entry overlaps

    bool operator==(const IoportsClaim&) const = default;
};

// The claim on the first of `ranges` (in their order) that a driver holds any part of, in the text
// of /proc/ioports; nothing when every range is free. Entries nest by indentation. Resource
// windows hold nothing themselves and are passed over: PCI bus windows ("PCI Bus 0000:00"),
// Plug-and-Play reservations ("pnp 00:02") and a PCI device's own range ("0000:00:1f.3"), inside
// which its driver's claim nests. Any other entry is a claim; where claims nest, the innermost is
// named. A file read without root lists every range as 0000-0000 and so shows no claim.
std::optional<IoportsClaim> FindClaim(std::string_view procIoports,
                                      std::span<const PortRange> ranges);

// One line naming the driver and both ranges.
std::string DescribeClaim(const IoportsClaim& claim);
