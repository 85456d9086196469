/*
 * Turns port reads and writes into accesses to the simulated devices. While access is granted,
 * each access first calls CatchUp, which brings the SMBus controller and the environment to the
 * clock's time. Transactions therefore finish and readings move only as board time passes. The
 * index and data ports reach the chip unless the fault is ChipAbsent, and the SMBus range reaches
 * the controller. Every other port reads as a floating bus.
 */
#include "sim/SimulatedBoard.h"

#include "hw/HwMonitor.h"
#include "hw/SmbusHost.h"

namespace {

constexpr int kIndexPort = HwMonitor::kIndexPort;
constexpr int kDataPort = HwMonitor::kIndexPort + HwMonitor::kDataPortOffset;
// The range is inclusive, and ports in it are passed on as offsets from the base.
constexpr int kSmbusFirst = SmbusHost::kBasePort + SmbusHost::kProtocol;
constexpr int kSmbusLast = SmbusHost::kBasePort + SmbusHost::kData;
constexpr int kFloatingBus = 0xFF;

} // namespace

// Members are built in declaration order: the regulator before the controller and chip that refer
// to it, and the environment before the chip. Reordering the declarations would hand them unbuilt
// objects.
SimulatedBoard::SimulatedBoard(std::uint32_t seed, Clock clock)
    : m_clock(clock), m_environment(seed), m_chip(m_regulator.Outputs(), m_environment, seed) {}

SimulatedBoard::~SimulatedBoard() = default;

bool SimulatedBoard::InitializeWinIo() {
    // The fault is checked only here, so injecting PortAccessRefused after access is granted does
    // not take access away.
    m_accessGranted = m_fault != BoardFault::PortAccessRefused;
    return m_accessGranted;
}

bool SimulatedBoard::IsSmbusPort(std::uint16_t port) {
    return port >= kSmbusFirst && port <= kSmbusLast;
}

bool SimulatedBoard::ChipAnswers(std::uint16_t port) const {
    return (port == kIndexPort || port == kDataPort) && m_fault != BoardFault::ChipAbsent;
}

BoardClock::Microseconds SimulatedBoard::CatchUp() {
    const auto now = m_clock.Now();
    m_smbus.Update(now);
    m_environment.AdvanceTo(now);
    return now;
}

int SimulatedBoard::_inp(std::uint16_t port) {
    if (!m_accessGranted) {
        return kFloatingBus;
    }
    CatchUp();
    if (ChipAnswers(port)) {
        return port == kIndexPort ? m_chip.Index() : m_chip.ReadData();
    }
    if (IsSmbusPort(port)) {
        return m_smbus.Read(port - SmbusHost::kBasePort);
    }
    return kFloatingBus;
}

int SimulatedBoard::_outp(std::uint16_t port, int value) {
    // Masked first, so the returned value is the low byte even when the write is lost.
    value &= 0xFF;
    if (!m_accessGranted) {
        return value;
    }
    const auto now = CatchUp();
    if (ChipAnswers(port)) {
        if (port == kIndexPort) {
            m_chip.SetIndex(value);
        } else {
            m_chip.WriteData(value);
        }
    } else if (IsSmbusPort(port)) {
        // The time is passed so that a protocol write can stamp when its transaction completes.
        m_smbus.Write(port - SmbusHost::kBasePort, value, now);
    }
    return value;
}

void SimulatedBoard::Sleep(unsigned milliseconds) {
    m_clock.Sleep(milliseconds);
}

void SimulatedBoard::Advance(unsigned milliseconds) {
    m_clock.Advance(milliseconds);
}

void SimulatedBoard::InjectFault(BoardFault fault) {
    m_fault = fault;
    m_smbus.SetFault(fault);
    m_chip.SetFault(fault);
}
