#pragma once

#include "hw/PortIo.h"

#include <string>
#include <utility>

// Why access to the real ports was refused.
enum class PortAccessRefusal {
    None,            // granted, or not asked for yet
    ClaimedByDriver, // a kernel driver already drives some of the ports
    NotPermitted,    // the system said no: rights, kernel lockdown, a driver that will not start
    DriverMissing,   // the port-access driver library is absent or incomplete
    Unsupported,     // this processor or system has no port access to give
};

// Port access on the real machine. When InitializeWinIo refuses, Refusal() says which kind of
// refusal it was and RefusalReason() says why in one line.
class HardwarePortIo : public PortIo {
public:
    PortAccessRefusal Refusal() const { return m_refusal; }
    const std::string& RefusalReason() const { return m_reason; }

protected:
    // Both return what InitializeWinIo returns in that case.
    bool Grant() {
        m_refusal = PortAccessRefusal::None;
        m_reason.clear();
        return true;
    }
    bool Refuse(PortAccessRefusal refusal, std::string reason) {
        m_refusal = refusal;
        m_reason = std::move(reason);
        return false;
    }

private:
    PortAccessRefusal m_refusal = PortAccessRefusal::None;
    std::string m_reason;
};
