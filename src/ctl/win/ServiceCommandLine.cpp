#include "ctl/win/ServiceCommandLine.h"

#include "platform/win/QuotedArgument.h"

// The program's path takes no escapes: it is read up to the closing quote.
std::wstring ServiceCommandLine(const std::wstring& program,
                                const std::vector<std::wstring>& arguments) {
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) {
        line += L" " + QuotedArgument(argument);
    }
    return line;
}
