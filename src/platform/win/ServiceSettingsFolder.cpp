#include "platform/win/ServiceSettingsFolder.h"

#include <cstdlib>

#include "platform/Utf8Path.h"
#include "platform/win/CodePageText.h"

namespace {

constexpr const char* kProgramFolder = "Sorvane";

} // namespace

std::string ServiceSettingsFolder() {
    const wchar_t* programData = _wgetenv(L"ProgramData");
    return JoinPath(programData != nullptr ? Utf8FromWide(programData)
                                           : std::string("C:\\ProgramData"),
                    kProgramFolder);
}
