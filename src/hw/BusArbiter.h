#pragma once

// Shares the board's buses with other programs that read them. A hardware-monitor tick holds the
// chip's bus; a regulator setting holds the SMBus. Acquire waits briefly and reports whether the
// bus is now ours.
class BusArbiter {
public:
    enum class Bus { HardwareMonitor, Smbus };

    virtual ~BusArbiter() = default;
    virtual bool Acquire(Bus bus) = 0;
    virtual void Release(Bus bus) = 0;
};

// For a port space no other program shares (the simulated board, tests).
class UnsharedBus : public BusArbiter {
public:
    bool Acquire(Bus) override { return true; }
    void Release(Bus) override {}
};
