/*
 * Runs a program with UTF-8 arguments and extra environment variables, waits for it up to a time
 * limit and reports how it ended. The arguments are widened and quoted into a single command line.
 * The environment block is this process's environment with the overrides laid over it, with names
 * compared without regard to case. When the wait does not end with the process finished, the child
 * is terminated and waited for before TimedOut is returned. Otherwise its exit code is returned,
 * and a failed start gives NotStarted with the system's message.
 */
#include "platform/RunProgram.h"

#include "platform/win/CodePageText.h"
#include "platform/win/OwnedHandles.h"
#include "platform/win/QuotedArgument.h"
#include "platform/win/Win32Error.h"

#include <windows.h>

#include <cwctype>
#include <map>

namespace {

// Orders names without regard to case, so an override "Path" replaces an inherited "PATH", and the
// map's order is the sorted order the block needs.
struct Caseless {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    }
};

// This process's environment with `overrides` over it, as CreateProcess takes it: sorted,
// each entry closed by a null, the whole by another.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::map<std::wstring, std::wstring, Caseless> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            const std::wstring text(entry);
            // The search starts after the first character, so a name that itself begins with '='
            // keeps that sign. An entry with no '=' at all becomes a name with an empty value and
            // is written back as "name=".
            const std::size_t equals = text.find(L'=', 1);
            entries[text.substr(0, equals)] =
                equals == std::wstring::npos ? L"" : text.substr(equals + 1);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : overrides) {
        entries[WideFromUtf8(name)] = WideFromUtf8(value);
    }
    std::wstring block;
    for (const auto& [name, value] : entries) {
        block += name + L"=" + value;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      long long timeoutMs) {
    std::wstring commandLine;
    for (const std::string& argument : argv) {
        commandLine += (commandLine.empty() ? L"" : L" ") + QuotedArgument(WideFromUtf8(argument));
    }
    // Widened text, hence CREATE_UNICODE_ENVIRONMENT below. With no application name, the first
    // token of the command line names the program.
    std::wstring block = EnvironmentBlock(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line buffer, so it gets the string's writable
    // data() rather than c_str().
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(), nullptr,
                        &startup, &process)) {
        return ProgramRun::NotStarted(LastWin32Error().message());
    }
    const FileHandle processHandle(process.hProcess);
    const FileHandle threadHandle(process.hThread);
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        // Waits out the termination so the child has really ended before TimedOut is returned.
        WaitForSingleObject(process.hProcess, INFINITE);
        return ProgramRun::TimedOut();
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    return ProgramRun::Exited(static_cast<int>(exitCode));
}
