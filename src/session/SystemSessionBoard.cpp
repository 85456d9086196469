/*
 * Builds the session's board on the real machine. The platform chosen at compile time supplies the
 * port access and the bus arbiter, which the board owns and hands out by reference. When port
 * access is refused, the port layer's own reason is reported, followed by a remedy the user can
 * act on.
 */
#include "session/SessionBoard.h"

#ifdef _WIN32
#include "platform/win/NamedMutexBusArbiter.h"
#include "platform/win/WinIoPortIo.h"
using SystemPortIo = WinIoPortIo;
using SystemBusArbiter = NamedMutexBusArbiter;
#else
#include "platform/linux/IopermPortIo.h"
#include "platform/linux/LockFileBusArbiter.h"
using SystemPortIo = IopermPortIo;
using SystemBusArbiter = LockFileBusArbiter;
#endif

namespace {

// What a user can do about a refusal.
const char* Remedy(PortAccessRefusal refusal) {
    // Unsupported and None leave the switch and get the general advice at the end. So does any
    // value the switch does not name.
    switch (refusal) {
    case PortAccessRefusal::ClaimedByDriver:
        return "unload that driver first, or use --simulate";
    case PortAccessRefusal::NotPermitted:
#ifdef _WIN32
        return "run as administrator, or use --simulate";
#else
        return "run as root (and without kernel lockdown), or use --simulate";
#endif
    case PortAccessRefusal::DriverMissing:
        return "put the port-access driver library beside sorvanectl.exe, or use --simulate";
    case PortAccessRefusal::Unsupported:
    case PortAccessRefusal::None:
        break;
    }
    return "use --simulate for the simulated board";
}

class SystemCtlBoard : public SessionBoard {
public:
    PortIo& Io() override { return m_io; }
    BusArbiter& Arbiter() override { return m_arbiter; }
    std::string RefusalReason() const override {
        // The reason and the remedy are joined with "; ", so the remedy always follows whatever
        // reason the port layer gives.
        return m_io.RefusalReason() + "; " + Remedy(m_io.Refusal());
    }

private:
    SystemPortIo m_io;
    SystemBusArbiter m_arbiter;
};

} // namespace

std::unique_ptr<SessionBoard> OpenSystemBoard() {
    return std::make_unique<SystemCtlBoard>();
}
