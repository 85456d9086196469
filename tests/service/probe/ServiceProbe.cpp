// What the service lifecycle test does on the Windows side that neither sorvanectl nor Wine's
// sc.exe offers:
//   service_probe hold FILE SECONDS   stays in the prefix while FILE exists, at most SECONDS
//   service_probe paramchange         sends the parameter-change control to the service
//   service_probe stop                stops the service; prints the milliseconds until stopped
// Exit 0 when done, 1 with the system's error on stderr otherwise.
#include "platform/win/ServiceControl.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <system_error>

namespace {

const std::wstring kService = L"Sorvane";
constexpr DWORD kStopWaitMs = 10000;
constexpr DWORD kHoldPollMs = 200;

int Result(const char* what, const std::error_code& error) {
    if (error) {
        std::fprintf(stderr, "service_probe: %s: %s\n", what, error.message().c_str());
        return 1;
    }
    return 0;
}

int Hold(const wchar_t* file, DWORD seconds) {
    const ULONGLONG deadline = GetTickCount64() + seconds * 1000ULL;
    while (GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES && GetTickCount64() < deadline) {
        Sleep(kHoldPollMs);
    }
    return 0;
}

int Stop() {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const std::error_code error = ServiceControl::Stop(kService, kStopWaitMs);
    QueryPerformanceCounter(&end);
    std::printf("%lld\n", (end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
    return Result("stop", error);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"hold" && argc == 4) {
        return Hold(argv[2], static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
    }
    if (command == L"paramchange") {
        return Result("paramchange",
                      ServiceControl::Control(kService, SERVICE_CONTROL_PARAMCHANGE));
    }
    if (command == L"stop") {
        return Stop();
    }
    std::fputs("usage: service_probe hold FILE SECONDS | paramchange | stop\n", stderr);
    return 2;
}
