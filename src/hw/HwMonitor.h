#pragma once

class PortIo;

// The hardware-monitor chip's register window: an index port, the data port one above it, and a
// bank-select register.
class HwMonitor {
public:
    static constexpr int kIndexPort = 0x295;
    static constexpr int kDataPortOffset = 1;
    static constexpr int kBankSelectRegister = 0x4E;
    static constexpr int kBankSelectBase = 0x80;

    explicit HwMonitor(PortIo& io) : m_io(io) {}

    void SetIndexPort() { m_nHwmPort = kIndexPort; }
    void SelectBank(int bank);
    int ReadRegister(int reg);
    void WriteRegister(int reg, int value);

    int m_nHwmPort = 0;

private:
    void SelectRegister(int reg);

    PortIo& m_io;
};
