#include "platform/ProgramConfigFolder.h"

#include <cstdlib>

#include "platform/Utf8Path.h"
#include "platform/win/CodePageText.h"

namespace {

constexpr const char* kProgramFolder = "Sorvane";

} // namespace

// Read as UTF-16 so that a user name outside the ANSI code page survives.
std::string ProgramConfigFolder() {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    return JoinPath(appData != nullptr ? Utf8FromWide(appData) : std::string(), kProgramFolder);
}
