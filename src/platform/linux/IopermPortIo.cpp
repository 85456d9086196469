/*
 * Grants ioperm access to the board's port ranges once /proc/ioports shows no driver holding them,
 * then reads and writes single bytes only inside those ranges. InitializeWinIo runs the claim
 * check before granting. If one range cannot be granted, the ranges already opened are closed
 * again, so access is all or nothing. Where the processor has no x86 port instructions, access is
 * refused as Unsupported and the port calls do nothing.
 */
#include "platform/linux/IopermPortIo.h"

#include "platform/BoardPortRanges.h"
#include "platform/linux/IopermRefusalText.h"
#include "platform/linux/MillisecondSleep.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace {

constexpr int kByteMask = 0xFF;

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kPortInstructions = true;

int SetPortAccess(const PortRange& range, bool on) {
    return ::ioperm(static_cast<unsigned long>(range.first),
                    static_cast<unsigned long>(range.Count()), on ? 1 : 0);
}
int ReadPort(std::uint16_t port) {
    return ::inb(port);
}
void WritePort(std::uint16_t port, int byte) {
    ::outb(static_cast<unsigned char>(byte), port);
}
#else
constexpr bool kPortInstructions = false;

int SetPortAccess(const PortRange&, bool) {
    // ENOSYS lets a caller treat this like a failed ioperm, though InitializeWinIo refuses before
    // it is reached.
    errno = ENOSYS;
    return -1;
}
int ReadPort(std::uint16_t) {
    return 0;
}
void WritePort(std::uint16_t, int) {}
#endif

} // namespace

IopermPortIo::IopermPortIo(std::filesystem::path ioportsFile)
    : m_ioportsFile(std::move(ioportsFile)) {}

bool IopermPortIo::InitializeWinIo() {
    // Once granted, later calls return at once without reading the ports file again.
    if (m_granted) {
        return true;
    }
    if (!kPortInstructions) {
        return Refuse(PortAccessRefusal::Unsupported,
                      "this processor has no I/O port instructions");
    }
    // && skips granting when a driver holds a port or the file cannot be read.
    return NoDriverHoldsPorts() && GrantBoardPorts();
}

// Refuses when a driver holds some of the ports, or when that cannot be known.
bool IopermPortIo::NoDriverHoldsPorts() {
    std::ifstream file(m_ioportsFile);
    if (!file.is_open()) {
        return Refuse(
            PortAccessRefusal::NotPermitted,
            "cannot read " + m_ioportsFile.string() +
                " to check that no kernel driver holds the ports: " + std::strerror(errno));
    }
    // Reads the whole file into one string for FindClaim.
    const std::string ioports{std::istreambuf_iterator<char>(file), {}};
    if (const auto claim = FindClaim(ioports, kBoardPortRanges)) {
        return Refuse(PortAccessRefusal::ClaimedByDriver, DescribeClaim(*claim));
    }
    return true;
}

bool IopermPortIo::GrantBoardPorts() {
    for (auto range = kBoardPortRanges.begin(); range != kBoardPortRanges.end(); ++range) {
        if (SetPortAccess(*range, true) != 0) {
            // errno is saved first, since the rollback's ioperm calls may overwrite it.
            const int error = errno;
            // Closes only the ranges before the failing one, which are the ones this call opened.
            std::for_each(kBoardPortRanges.begin(), range,
                          [](const PortRange& granted) { SetPortAccess(granted, false); });
            // EPERM is reported as NotPermitted and any other errno as Unsupported.
            return Refuse(error == EPERM ? PortAccessRefusal::NotPermitted
                                         : PortAccessRefusal::Unsupported,
                          IopermRefusalText(*range, error));
        }
    }
    m_granted = true;
    return Grant();
}

bool IopermPortIo::Reachable(std::uint16_t port) const {
    return m_granted &&
           std::any_of(kBoardPortRanges.begin(), kBoardPortRanges.end(),
                       [port](const PortRange& range) { return range.Contains(port); });
}

int IopermPortIo::_inp(std::uint16_t port) {
    // The value is masked to one byte, and a port outside the granted ranges reads 0 without
    // touching the hardware.
    return Reachable(port) ? ReadPort(port) & kByteMask : 0;
}

int IopermPortIo::_outp(std::uint16_t port, int value) {
    // The masked byte is returned whether or not it was written.
    const int byte = value & kByteMask;
    if (Reachable(port)) {
        WritePort(port, byte);
    }
    return byte;
}

void IopermPortIo::Sleep(unsigned milliseconds) {
    SleepMilliseconds(milliseconds);
}
