/*
 * Reads and writes hardware-monitor registers through an index and data port pair. The register
 * number goes to the index port, and the value moves through the port one above it. SetIndexPort
 * must have set the port first, since it starts at 0.
 */
#include "hw/HwMonitor.h"

#include "hw/PortIo.h"

void HwMonitor::SelectRegister(int reg) {
    m_io._outp(static_cast<std::uint16_t>(m_nHwmPort), reg);
}

void HwMonitor::SelectBank(int bank) {
    // For example, bank 1 writes 0x81 to register 0x4E.
    WriteRegister(kBankSelectRegister, kBankSelectBase + bank);
}

int HwMonitor::ReadRegister(int reg) {
    SelectRegister(reg);
    return m_io._inp(static_cast<std::uint16_t>(m_nHwmPort + kDataPortOffset));
}

void HwMonitor::WriteRegister(int reg, int value) {
    SelectRegister(reg);
    m_io._outp(static_cast<std::uint16_t>(m_nHwmPort + kDataPortOffset), value);
}
