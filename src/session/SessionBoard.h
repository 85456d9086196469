#pragma once

#include "hw/BusArbiter.h"
#include "hw/PortIo.h"
#include "sim/SimulatedBoard.h"

#include <memory>
#include <string>

// The board a command runs on: the real ports with the buses shared with other programs, or the
// simulated board (never as a silent fallback).
class SessionBoard {
public:
    virtual ~SessionBoard() = default;

    virtual PortIo& Io() = 0;
    virtual BusArbiter& Arbiter() = 0;
    // Why port access was refused, and what to do about it: one line.
    virtual std::string RefusalReason() const = 0;
};

// The environment variable that puts the simulated board into a fault, for tests and
// demonstrations: port-access-refused, no-device, bus-error, controller-busy, stale-data,
// chip-absent, spike, stuck, open-thermistor, or bus-held (another program holds both buses).
constexpr const char* kSimulatedFaultVariable = "SORVANE_SIMULATE_FAULT";

// What is wrong with the fault the environment asks for, naming the known ones; empty when the
// variable is unset, empty or names a known fault.
std::string SimulatedFaultProblem();

// Real-time simulation for commands that run on; virtual time for one-shot commands, whose
// SMBus waits then cost nothing.
std::unique_ptr<SessionBoard> OpenSimulatedBoard(SimulatedBoard::Clock clock);
std::unique_ptr<SessionBoard> OpenSystemBoard();
