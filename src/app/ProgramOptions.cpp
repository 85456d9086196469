/*
 * Turns the window program's command line into options: the line is split as the shell splits it,
 * and each argument is matched whole against the two flags, so their order and position do not
 * matter.
 */
#include "app/ProgramOptions.h"

#include <shellapi.h>

#include <string_view>

namespace {

constexpr std::wstring_view kSimulateOption = L"--simulate";
constexpr std::wstring_view kTrayOption = L"--tray";

} // namespace

ProgramOptions ParseProgramOptions(LPCWSTR commandLine) {
    ProgramOptions options;
    if (commandLine == nullptr || *commandLine == L'\0') {
        return options; // the parser would give the program's own name
    }
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    for (int i = 0; arguments != nullptr && i < count; ++i) {
        // Once set, a flag stays set; repeating it changes nothing.
        options.simulate = options.simulate || kSimulateOption == arguments[i];
        options.tray = options.tray || kTrayOption == arguments[i];
    }
    LocalFree(arguments);
    return options;
}
