#pragma once

#include "sim/BoardClock.h"
#include "sim/BoardFault.h"

#include <optional>

class VoltageRegulator;

// The SMBus host controller (ACPI register layout) with the regulator as its only device. A
// protocol write clears the status and starts a transaction, which completes after its bus time;
// then the protocol register reads 0 and the status holds DONE and the outcome.
class SmbusController {
public:
    // Status codes, bits 4..0 of the status register.
    static constexpr int kOk = 0x00;
    static constexpr int kAddressNotAcknowledged = 0x10;
    static constexpr int kDeviceError = 0x11;
    static constexpr int kTimeout = 0x18;
    static constexpr int kUnsupportedProtocol = 0x19;
    static constexpr int kBusy = 0x1A;

    static constexpr BoardClock::Microseconds kWriteBusTime = 1000;
    static constexpr BoardClock::Microseconds kReadBusTime = 1500;

    explicit SmbusController(VoltageRegulator& regulator) : m_regulator(regulator) {}

    // Register access by offset from the base.
    int Read(int offset) const;
    void Write(int offset, int value, BoardClock::Microseconds now);

    // Completes a transaction whose bus time is over by `now`.
    void Update(BoardClock::Microseconds now);
    void SetFault(BoardFault fault);

private:
    // What a protocol write latched: the transaction runs with these whatever is loaded later.
    struct Transaction {
        int protocol;
        int address;
        int command;
        int data;
        BoardClock::Microseconds doneAt;
    };

    void Start(int protocol, BoardClock::Microseconds now);
    int Transact(const Transaction& transaction);

    VoltageRegulator& m_regulator;
    BoardFault m_fault = BoardFault::None;
    int m_protocol = 0;
    int m_status = 0;
    int m_address = 0;
    int m_command = 0;
    int m_data = 0;
    std::optional<Transaction> m_running;
};
