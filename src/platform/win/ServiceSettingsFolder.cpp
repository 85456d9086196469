#include "platform/win/ServiceSettingsFolder.h"

#include <windows.h>

#include <shlobj.h>

#include "platform/Utf8Path.h"
#include "platform/win/CodePageText.h"

namespace {

constexpr const char* kProgramFolder = "Sorvane";
constexpr const char* kUsualProgramData = "C:\\ProgramData";

} // namespace

// Asked of the system, not of the environment: a service's environment is made for its account
// and need not name the same folder (under Wine %ProgramData% is C:\users\Public there).
std::string ServiceSettingsFolder() {
    wchar_t* programData = nullptr;
    std::string folder = kUsualProgramData;
    if (SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData) == S_OK) {
        folder = Utf8FromWide(programData);
    }
    CoTaskMemFree(programData);
    return JoinPath(folder, kProgramFolder);
}
