/*
 * Builds the board the ctl commands use when simulating. The fault comes from the environment
 * variable named by kSimulatedFaultVariable. A name from the fault table is injected into the
 * board, while "bus-held" instead swaps the bus arbiter for one that refuses every acquire. Any
 * other value, or no variable, leaves a board with an unshared bus.
 */
#include "ctl/CtlBoard.h"

#include "session/WallClock.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Stands for another program that holds both buses.
class HeldBus : public BusArbiter {
public:
    // Never grants a bus, so every acquire fails as if another program held it.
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
};

class SimulatedCtlBoard : public CtlBoard {
public:
    explicit SimulatedCtlBoard(SimulatedBoard::Clock clock)
        : m_board(static_cast<std::uint32_t>(WallClockNow()), clock) {
        const char* fault = std::getenv(kSimulatedFaultVariable);
        const std::string_view name = fault != nullptr ? fault : "";
        for (const NamedFault& named : kFaults) {
            if (named.name == name) {
                m_board.InjectFault(named.fault);
            }
        }
        if (name == "bus-held") {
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
    // Points at m_unshared unless the constructor chose m_held. Both are members, so the pointer
    // stays valid as long as the board lives.
    BusArbiter* m_arbiter = &m_unshared;
};

} // namespace

std::unique_ptr<CtlBoard> OpenSimulatedBoard(SimulatedBoard::Clock clock) {
    return std::make_unique<SimulatedCtlBoard>(clock);
}
