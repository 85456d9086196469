/*
 * Gives byte-wide port access through the WinIo library in the executable's own folder.
 * InitializeWinIo must succeed before _inp and _outp reach hardware: it loads the library, finds
 * three exports and runs the library's initializer. Only after all of that does it keep the two
 * port functions. Until then, or after a failure, _inp reads 0 and _outp only masks its value.
 */
#include "app/WinIoPortIo.h"

#include "framework/ModulePath.h"

#include <string>
#include <utility>

namespace {

#ifdef _WIN64
constexpr wchar_t kLibraryName[] = L"WinIo64.dll";
#else
constexpr wchar_t kLibraryName[] = L"WinIo32.dll";
#endif

constexpr BYTE kByteAccess = 1;

using InitializeWinIoFn = BOOL(WINAPI*)();

// The result is empty when the path has no backslash, which makes InitializeWinIo fail at once.
std::wstring ExecutableDirectory() {
    const std::wstring path = ExecutablePath();
    const auto separator = path.find_last_of(L'\\');
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

// 32-bit builds of the library may export the stdcall-decorated name ("_Name@N", or "Name@N" from
// some toolchains) instead of the plain one.
template <class Fn> Fn FindExport(HMODULE library, const char* name, int argumentBytes) {
    const std::string decorated = std::string(name) + "@" + std::to_string(argumentBytes);
    FARPROC proc = GetProcAddress(library, name);
    if (!proc) {
        proc = GetProcAddress(library, ("_" + decorated).c_str());
    }
    if (!proc) {
        proc = GetProcAddress(library, decorated.c_str());
    }
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

} // namespace

WinIoPortIo::WinIoPortIo() : WinIoPortIo(ExecutableDirectory()) {}

WinIoPortIo::WinIoPortIo(std::wstring directory) : m_directory(std::move(directory)) {}

bool WinIoPortIo::InitializeWinIo() {
    if (m_directory.empty()) {
        return false;
    }
    const HMODULE library = LoadLibraryW((m_directory + L'\\' + kLibraryName).c_str());
    if (!library) {
        return false;
    }
    const auto initialize = FindExport<InitializeWinIoFn>(library, "InitializeWinIo", 0);
    const auto getPortVal = FindExport<GetPortValFn>(library, "GetPortVal", 12);
    const auto setPortVal = FindExport<SetPortValFn>(library, "SetPortVal", 12);
    // Neither port function is kept unless all three exports exist and the initializer succeeds,
    // so a partial load leaves the object unchanged.
    if (!initialize || !getPortVal || !setPortVal || !initialize()) {
        return false;
    }
    m_getPortVal = getPortVal;
    m_setPortVal = setPortVal;
    return true;
}

int WinIoPortIo::_inp(std::uint16_t port) {
    DWORD value = 0;
    if (m_getPortVal) {
        m_getPortVal(port, &value, kByteAccess);
    }
    // Only the low byte of the double word read counts, as the access is one byte wide.
    return static_cast<int>(value & 0xFF);
}

int WinIoPortIo::_outp(std::uint16_t port, int value) {
    // Returns the masked byte whether or not a library is loaded: 0x1A5, for example, gives 0xA5.
    const int byte = value & 0xFF;
    if (m_setPortVal) {
        m_setPortVal(port, static_cast<DWORD>(byte), kByteAccess);
    }
    return byte;
}

void WinIoPortIo::Sleep(unsigned milliseconds) {
    ::Sleep(milliseconds);
}
