/*
 * Provides byte-wide port reads and writes through a port-access library. The constructor fixes
 * the directory. InitializeWinIo loads the library from it by full path, resolves three exports
 * and starts the driver, and only then stores the read and write functions. Until that succeeds
 * the stored pointers stay null, so _inp gives 0 and _outp only masks its value. Each failure goes
 * to Refuse with a refusal kind and a sentence; success goes to Grant.
 */
#include "platform/win/WinIoPortIo.h"

#include <string>
#include <string_view>
#include <utility>

namespace {

#ifdef _WIN64
constexpr char kLibraryName[] = "WinIo64.dll";
#else
constexpr char kLibraryName[] = "WinIo32.dll";
#endif

// Passed as the access size on every read and write; values are masked to one byte around it.
constexpr BYTE kByteAccess = 1;

using InitializeWinIoFn = BOOL(WINAPI*)();

// GetModuleFileNameW returns the full buffer size when it truncates, so the buffer doubles (260,
// 520 ...) until the path fits. A failed call gives length 0, hence an empty directory, which
// InitializeWinIo refuses.
std::wstring ExecutableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
           path.size()) {
        path.resize(path.size() * 2);
    }
    path.resize(length);
    const auto separator = path.find_last_of(L'\\');
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

std::wstring LibraryPath(const std::wstring& directory) {
    const std::string_view name = kLibraryName;
    // Widened char by char, which holds because the name is plain ASCII.
    return directory + L'\\' + std::wstring(name.begin(), name.end());
}

// 32-bit builds of the library may export the stdcall-decorated name ("_Name@N", or "Name@N" from
// some toolchains) instead of the plain one.
template <class Fn> Fn FindExport(HMODULE library, const char* name, int argumentBytes) {
    // For GetPortVal with 12 argument bytes this tries "GetPortVal", then "_GetPortVal@12", then
    // "GetPortVal@12". The result is null when none is found.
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
        return Refuse(PortAccessRefusal::DriverMissing, "the executable's folder is unknown");
    }
    const HMODULE library = LoadLibraryW(LibraryPath(m_directory).c_str());
    if (!library) {
        return Refuse(PortAccessRefusal::DriverMissing,
                      std::string(kLibraryName) + " cannot be loaded from the executable's folder" +
                          " (error " + std::to_string(GetLastError()) + ")");
    }
    const auto initialize = FindExport<InitializeWinIoFn>(library, "InitializeWinIo", 0);
    const auto getPortVal = FindExport<GetPortValFn>(library, "GetPortVal", 12);
    const auto setPortVal = FindExport<SetPortValFn>(library, "SetPortVal", 12);
    if (!initialize || !getPortVal || !setPortVal) {
        return Refuse(PortAccessRefusal::DriverMissing,
                      std::string(kLibraryName) + " lacks the port-access functions");
    }
    // The functions are stored only after the driver starts, so a refused start leaves reads at 0
    // and writes unsent.
    if (!initialize()) {
        return Refuse(PortAccessRefusal::NotPermitted,
                      "the port-access driver refused to start (it needs administrator rights)");
    }
    m_getPortVal = getPortVal;
    m_setPortVal = setPortVal;
    return Grant();
}

int WinIoPortIo::_inp(std::uint16_t port) {
    DWORD value = 0;
    if (m_getPortVal) {
        m_getPortVal(port, &value, kByteAccess);
    }
    // Only the low byte is kept: 0x1A5 gives 0xA5.
    return static_cast<int>(value & 0xFF);
}

int WinIoPortIo::_outp(std::uint16_t port, int value) {
    const int byte = value & 0xFF;
    if (m_setPortVal) {
        m_setPortVal(port, static_cast<DWORD>(byte), kByteAccess);
    }
    return byte;
}

void WinIoPortIo::Sleep(unsigned milliseconds) {
    ::Sleep(milliseconds);
}
