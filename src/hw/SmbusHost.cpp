/*
 * Runs byte-data SMBus transactions with the voltage regulator. The address, the command and, for
 * a write, the data byte each go out followed by a short sleep. The protocol byte goes last,
 * followed by the longer completion sleep, and a single status read then decides success. SetBase
 * must run first, or ports count from base 0.
 */
#include "hw/SmbusHost.h"

#include "hw/PortIo.h"

namespace {

// Registers are a byte wide; only the low byte of an argument is sent.
constexpr int kByteMask = 0xFF;

} // namespace

void SmbusHost::WriteAndWait(int offset, int value, unsigned milliseconds) {
    m_io._outp(static_cast<std::uint16_t>(m_nSmbusBase + offset), value & kByteMask);
    m_io.Sleep(milliseconds);
}

bool SmbusHost::Completed() {
    const int status = m_io._inp(static_cast<std::uint16_t>(m_nSmbusBase + kStatus));
    // Status 0x80 succeeds, but 0x82 fails even though the done bit is set.
    return (status & kStatusDone) != 0 && (status & kStatusCodeMask) == 0;
}

std::optional<int> SmbusHost::SmbusReadByte(int command) {
    WriteAndWait(kAddress, kRegulatorAddress, kSetupSleepMs);
    WriteAndWait(kCommand, command, kSetupSleepMs);
    WriteAndWait(kProtocol, kProtocolReadByteData, kCompletionSleepMs);
    if (!Completed()) {
        return std::nullopt;
    }
    return m_io._inp(static_cast<std::uint16_t>(m_nSmbusBase + kData));
}

bool SmbusHost::SmbusWriteByte(int command, int value) {
    WriteAndWait(kAddress, kRegulatorAddress, kSetupSleepMs);
    WriteAndWait(kCommand, command, kSetupSleepMs);
    WriteAndWait(kData, value, kSetupSleepMs);
    WriteAndWait(kProtocol, kProtocolWriteByteData, kCompletionSleepMs);
    return Completed();
}
