// Stands in for the port-access driver library in shell tests. SORVANE_WINIO_STUB=refuse makes
// InitializeWinIo refuse; otherwise access is granted. Ports are a memory: a byte written to a
// port is read back from it. Only byte-wide accesses are served.
#include <windows.h>

#include <array>

namespace {

std::array<BYTE, 0x10000> g_ports{};

bool Refused() {
    wchar_t mode[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"SORVANE_WINIO_STUB", mode, 16);
    return length > 0 && length < 16 && lstrcmpW(mode, L"refuse") == 0;
}

} // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI InitializeWinIo() {
    return !Refused();
}

__declspec(dllexport) void WINAPI ShutdownWinIo() {}

__declspec(dllexport) BOOL WINAPI GetPortVal(WORD port, PDWORD value, BYTE size) {
    if (size != 1) {
        return FALSE;
    }
    *value = g_ports[port];
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI SetPortVal(WORD port, DWORD value, BYTE size) {
    if (size != 1) {
        return FALSE;
    }
    g_ports[port] = static_cast<BYTE>(value);
    return TRUE;
}
}
