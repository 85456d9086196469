/*
 * Reads the computer's DNS host name as UTF-8, or returns empty when it cannot be read.
 */
#include "platform/HostName.h"

#include <windows.h>

#include <vector>

std::string HostName() {
    DWORD length = 0;
    // This sizing call sets length to the size needed including the terminator; the real call
    // leaves it without the terminator, so only the name is converted.
    GetComputerNameExW(ComputerNameDnsHostname, nullptr, &length);
    std::vector<wchar_t> name(length + 1);
    if (length == 0 || !GetComputerNameExW(ComputerNameDnsHostname, name.data(), &length)) {
        return {};
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(length),
                                          nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(length), text.data(), bytes,
                        nullptr, nullptr);
    return text;
}
