/*
 * Builds the simulated session board, putting it into the fault named by the environment variable
 * when there is one. A name in the fault table is injected into the board. "bus-held" instead
 * swaps the arbiter for one that refuses every bus. SimulatedFaultProblem checks the same name
 * against both lists and explains an unknown one.
 */
#include "session/SessionBoard.h"

#include "session/WallClock.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Stands for another program that holds both buses.
class HeldBus : public BusArbiter {
public:
    // Every acquire of either bus is refused, and release has nothing to undo.
    bool Acquire(Bus) override { return false; }
    void Release(Bus) override {}
};

struct NamedFault {
    std::string_view name;
    BoardFault fault;
};

constexpr NamedFault kFaults[] = {
    {"port-access-refused", BoardFault::PortAccessRefused},
    {"no-device", BoardFault::NoDevice},
    {"bus-error", BoardFault::BusError},
    {"controller-busy", BoardFault::ControllerBusy},
    {"stale-data", BoardFault::StaleData},
    {"chip-absent", BoardFault::ChipAbsent},
    {"spike", BoardFault::Spike},
    {"stuck", BoardFault::Stuck},
    {"open-thermistor", BoardFault::OpenThermistor},
};
// Not a fault of the board: another program holds both buses.
constexpr std::string_view kBusHeld = "bus-held";

// An unset variable reads as an empty name, which matches no fault.
std::string_view RequestedFault() {
    const char* fault = std::getenv(kSimulatedFaultVariable);
    return fault != nullptr ? fault : "";
}

class SimulatedCtlBoard : public SessionBoard {
public:
    explicit SimulatedCtlBoard(SimulatedBoard::Clock clock)
        : m_board(static_cast<std::uint32_t>(WallClockNow()), clock) {
        const std::string_view name = RequestedFault();
        for (const NamedFault& named : kFaults) {
            if (named.name == name) {
                m_board.InjectFault(named.fault);
            }
        }
        // Bus-held leaves the board itself without a fault and changes only the arbiter.
        if (name == kBusHeld) {
            m_arbiter = &m_held;
        }
    }

    PortIo& Io() override { return m_board; }
    BusArbiter& Arbiter() override { return *m_arbiter; }
    std::string RefusalReason() const override {
        return "the simulated board refuses port access (" + std::string(kSimulatedFaultVariable) +
               "=port-access-refused)";
    }

private:
    SimulatedBoard m_board;
    UnsharedBus m_unshared;
    HeldBus m_held;
    // The arbiter points at a member of this same object; by default it is the unshared bus.
    BusArbiter* m_arbiter = &m_unshared;
};

} // namespace

// The known names are gathered while scanning, and the first match returns at once. For an unknown
// name such as "foo", the message lists all nine board faults, each followed by ", ", and ends
// with bus-held.
std::string SimulatedFaultProblem() {
    const std::string_view name = RequestedFault();
    std::string known;
    for (const NamedFault& named : kFaults) {
        if (named.name == name) {
            return {};
        }
        known += std::string(named.name) + ", ";
    }
    // An empty or unset variable and bus-held are both accepted without complaint.
    if (name.empty() || name == kBusHeld) {
        return {};
    }
    return std::string(kSimulatedFaultVariable) + "=" + std::string(name) +
           " is not a fault of the simulated board; give one of " + known + std::string(kBusHeld);
}

std::unique_ptr<SessionBoard> OpenSimulatedBoard(SimulatedBoard::Clock clock) {
    return std::make_unique<SimulatedCtlBoard>(clock);
}
