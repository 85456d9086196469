#pragma once

#include "RecordingPortSpace.h"

#include <optional>
#include <ostream>
#include <vector>

// The host controller's ports with its base at 0x1C40, the protocol that writes a byte, and the
// status of a finished transaction.
constexpr int kProtocolPort = 0x1C40;
constexpr int kStatusPort = 0x1C41;
constexpr int kAddressPort = 0x1C42;
constexpr int kCommandPort = 0x1C43;
constexpr int kDataPort = 0x1C44;
constexpr int kProtocolWriteByteData = 0x06;
constexpr int kDone = 0x80;

// One byte-data transaction as the SMBus host controller at 0x1C40 saw it: the regulator
// register, and the byte written, or the byte taken from the data port after a read (none when
// the read never took it).
struct SmbusTransaction {
    enum class Kind { Read, Write };

    Kind kind;
    int command;
    std::optional<int> value;

    bool operator==(const SmbusTransaction&) const = default;
};

inline SmbusTransaction SmbusWrite(int command, int value) {
    return {SmbusTransaction::Kind::Write, command, value};
}
inline SmbusTransaction SmbusRead(int command, std::optional<int> byte = std::nullopt) {
    return {SmbusTransaction::Kind::Read, command, byte};
}

std::ostream& operator<<(std::ostream& out, const SmbusTransaction& transaction);

// The writes that set the CPU voltage code `code`: the code, then the two latching writes.
inline std::vector<SmbusTransaction> CpuSetting(int code) {
    return {SmbusWrite(0x02, code), SmbusWrite(0x00, 0x80), SmbusWrite(0x00, 0x02)};
}

// The transactions started in `trace`, in order.
std::vector<SmbusTransaction> DecodeSmbus(const std::vector<PortEvent>& trace);
