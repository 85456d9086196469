#pragma once

#include "platform/HardwarePortIo.h"

#include <windows.h>

#include <string>

// Port access through the port-access driver library that ships beside the executable. The
// library is loaded by full path from one directory only, never through the search path, and is
// never released: the driver keeps the ports open for the rest of the process.
class WinIoPortIo : public HardwarePortIo {
public:
    // Looks for the library in the executable's own directory.
    WinIoPortIo();
    explicit WinIoPortIo(std::wstring directory);

    // Refuses with DriverMissing when the library cannot be loaded or lacks the driver's
    // functions, with NotPermitted when the driver will not grant access.
    bool InitializeWinIo() override;
    // Without granted access reads give 0 and writes go nowhere.
    int _inp(std::uint16_t port) override;
    int _outp(std::uint16_t port, int value) override;
    void Sleep(unsigned milliseconds) override;

private:
    using GetPortValFn = BOOL(WINAPI*)(WORD port, PDWORD value, BYTE size);
    using SetPortValFn = BOOL(WINAPI*)(WORD port, DWORD value, BYTE size);

    std::wstring m_directory;
    GetPortValFn m_getPortVal = nullptr;
    SetPortValFn m_setPortVal = nullptr;
};
