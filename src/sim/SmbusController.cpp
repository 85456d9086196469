/*
 * Models the SMBus host's registers, with the regulator as the only device. A protocol write calls
 * Start, which latches a Transaction with its completion time. Update is called with board time
 * and finishes the transaction once that time is reached. It then sets DONE plus the outcome code
 * from Transact and clears the protocol register. A successful read copies the regulator's byte
 * into the data register.
 */
#include "sim/SmbusController.h"

#include "hw/SmbusHost.h"
#include "sim/VoltageRegulator.h"

using Host = SmbusHost;

int SmbusController::Read(int offset) const {
    switch (offset) {
    case Host::kProtocol:
        return m_protocol;
    case Host::kStatus:
        return m_status;
    case Host::kAddress:
        return m_address;
    case Host::kCommand:
        return m_command;
    case Host::kData:
        return m_data;
    default:
        // Offsets that are not host registers read 0xFF.
        return 0xFF;
    }
}

void SmbusController::Write(int offset, int value, BoardClock::Microseconds now) {
    value &= 0xFF;
    switch (offset) {
    case Host::kProtocol:
        Start(value, now);
        break;
    case Host::kStatus: // write one to clear
        // Bits set in value are cleared and bits 0 in value are kept, so writing back the status
        // clears exactly what was read.
        m_status &= ~value;
        break;
    case Host::kAddress:
        m_address = value;
        break;
    case Host::kCommand:
        m_command = value;
        break;
    case Host::kData:
        m_data = value;
        break;
    default:
        break;
    }
}

void SmbusController::SetFault(BoardFault fault) {
    m_fault = fault;
    if (fault == BoardFault::ControllerBusy) {
        // Only ControllerBusy touches the status. Setting None later leaves the status as it was.
        m_status = kBusy;
    }
}

void SmbusController::Start(int protocol, BoardClock::Microseconds now) {
    // A protocol write during a transaction neither restarts nor replaces it. The running one
    // still completes on time and overwrites this busy status.
    if (m_running || m_fault == BoardFault::ControllerBusy) {
        m_protocol = protocol;
        m_status = kBusy;
        return;
    }
    if (protocol != Host::kProtocolReadByteData && protocol != Host::kProtocolWriteByteData) {
        m_protocol = 0;
        // An unsupported protocol finishes at once, with no bus time.
        m_status = Host::kStatusDone | kUnsupportedProtocol;
        return;
    }
    m_protocol = protocol;
    m_status = 0;
    const auto busTime = protocol == Host::kProtocolReadByteData ? kReadBusTime : kWriteBusTime;
    // Address, command and data are copied now. Example: a read started at 10000 µs completes at
    // 11500 µs.
    m_running = Transaction{protocol, m_address, m_command, m_data, now + busTime};
}

void SmbusController::Update(BoardClock::Microseconds now) {
    // Completion is inclusive: now equal to doneAt finishes the transaction.
    if (!m_running || now < m_running->doneAt) {
        return;
    }
    m_status = Host::kStatusDone | Transact(*m_running);
    m_protocol = 0;
    m_running.reset();
}

// Runs `transaction` on the bus; the status code of its outcome.
int SmbusController::Transact(const Transaction& transaction) {
    // Faults are checked in this order, so a wrong address reports not-acknowledged even under
    // BusError or StaleData.
    if (transaction.address != Host::kRegulatorAddress || m_fault == BoardFault::NoDevice) {
        return kAddressNotAcknowledged;
    }
    if (m_fault == BoardFault::BusError) {
        return kDeviceError;
    }
    // m_data is not written, so the data register keeps its previous byte.
    if (m_fault == BoardFault::StaleData) {
        return kTimeout;
    }
    if (transaction.protocol == Host::kProtocolWriteByteData) {
        // The regulator refuses a register that does not exist, which reports as a device error.
        return m_regulator.Write(transaction.command, transaction.data) ? kOk : kDeviceError;
    }
    const auto byte = m_regulator.Read(transaction.command);
    if (!byte) {
        return kDeviceError;
    }
    m_data = *byte;
    return kOk;
}
