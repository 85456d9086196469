#include "platform/ProgramConfigFolder.h"

#include <cstdlib>

namespace {

constexpr const wchar_t* kProgramFolder = L"Sorvane";

} // namespace

// Read as UTF-16 so that a user name outside the ANSI code page survives.
std::filesystem::path ProgramConfigFolder() {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    const std::filesystem::path base = appData != nullptr ? appData : L"";
    return base / kProgramFolder;
}
