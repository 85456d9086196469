/*
 * Turns a recorded port trace back into SMBus byte-data transactions, and prints them with command
 * and byte in hex.
 */
#include "SmbusTransactions.h"

std::ostream& operator<<(std::ostream& out, const SmbusTransaction& transaction) {
    const bool write = transaction.kind == SmbusTransaction::Kind::Write;
    out << (write ? "write 0x" : "read 0x") << std::hex << transaction.command;
    if (transaction.value) {
        out << (write ? " <- 0x" : " -> 0x") << *transaction.value;
    }
    return out << std::dec;
}

std::vector<SmbusTransaction> DecodeSmbus(const std::vector<PortEvent>& trace) {
    std::vector<SmbusTransaction> transactions;
    // These hold the latest command and data writes and stay -1 until one is written, so a
    // transaction started before either write carries -1.
    int command = -1;
    int data = -1;
    for (const auto& event : trace) {
        if (event.kind == PortEvent::Kind::Out && event.port == kCommandPort) {
            command = event.value;
        } else if (event.kind == PortEvent::Kind::Out && event.port == kDataPort) {
            data = event.value;
        } else if (event.kind == PortEvent::Kind::Out && event.port == kProtocolPort) {
            // A protocol-port write starts a transaction: 0x06 makes a write with the last command
            // and data, and any other value makes a read of the last command.
            transactions.push_back(event.value == kProtocolWriteByteData ? SmbusWrite(command, data)
                                                                         : SmbusRead(command));
        } else if (event.kind == PortEvent::Kind::In && event.port == kDataPort &&
                   !transactions.empty()) {
            // A data-port read is taken as the byte of the latest transaction, and a later read
            // replaces it; a read before any transaction is dropped.
            transactions.back().value = event.value;
        }
    }
    return transactions;
}
