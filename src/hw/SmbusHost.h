#pragma once

#include <optional>

class PortIo;

// Byte-data transactions with the voltage regulator through the SMBus host controller (ACPI
// host-controller register layout), paced by fixed sleeps. A transaction succeeds only when the
// controller reports it done without error.
class SmbusHost {
public:
    static constexpr int kBasePort = 0x1C40;
    static constexpr int kRegulatorAddress = 0x9C; // slave 0x4E, write bit clear

    // Register offsets from the base.
    static constexpr int kProtocol = 0;
    static constexpr int kStatus = 1;
    static constexpr int kAddress = 2;
    static constexpr int kCommand = 3;
    static constexpr int kData = 4;

    static constexpr int kProtocolWriteByteData = 0x06;
    static constexpr int kProtocolReadByteData = 0x07;

    static constexpr int kStatusDone = 0x80;
    static constexpr int kStatusCodeMask = 0x1F;

    static constexpr unsigned kSetupSleepMs = 10;
    static constexpr unsigned kCompletionSleepMs = 50;

    explicit SmbusHost(PortIo& io) : m_io(io) {}

    void SetBase() { m_nSmbusBase = kBasePort; }

    // The byte in the regulator's register `command`, or nothing when the transaction failed.
    std::optional<int> SmbusReadByte(int command);
    // True when the controller reports the write done.
    bool SmbusWriteByte(int command, int value);

    int m_nSmbusBase = 0;

private:
    void WriteAndWait(int offset, int value, unsigned milliseconds);
    bool Completed();

    PortIo& m_io;
};
