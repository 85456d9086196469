#pragma once

#include "platform/HardwarePortIo.h"
#include "platform/IoportsClaim.h"

#include <filesystem>

// Port access through ioperm and the processor's port instructions, for the board's ports only.
// Access is refused while a kernel driver holds any of them: two masters on one index/data pair
// or one SMBus controller corrupt each other's transfers. Once granted, access lasts for the rest
// of the process.
class IopermPortIo : public HardwarePortIo {
public:
    // `ioportsFile` is where the kernel lists the ports its drivers hold.
    explicit IopermPortIo(std::filesystem::path ioportsFile = kProcIoportsPath);

    bool InitializeWinIo() override;
    // Outside the granted ports reads give 0 and writes go nowhere.
    int _inp(std::uint16_t port) override;
    int _outp(std::uint16_t port, int value) override;
    void Sleep(unsigned milliseconds) override;

private:
    bool NoDriverHoldsPorts();
    bool GrantBoardPorts();
    bool Reachable(std::uint16_t port) const;

    std::filesystem::path m_ioportsFile;
    bool m_granted = false;
};
