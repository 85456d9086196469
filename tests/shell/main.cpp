#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// No test may hang the run: a modal loop that a test failed to close ends the process.
constexpr DWORD kWatchdogMs = 240000;

DWORD WINAPI Watchdog(LPVOID) {
    ::Sleep(kWatchdogMs);
    std::fputs("shell_tests: watchdog expired, a modal loop did not end\n", stderr);
    std::fflush(stderr);
    ExitProcess(3);
}

// At a scale of dpi-scales.sh the windows are made as the program's manifest has them made:
// aware of each monitor's scale. Looked up at run time, as older systems lack it.
void BeAwareOfTheMonitorsScale() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    const auto setContext = reinterpret_cast<SetContextFn>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (setContext != nullptr) {
        setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
}

} // namespace

int main(int argc, char** argv) {
    CloseHandle(CreateThread(nullptr, 0, &Watchdog, nullptr, 0, nullptr));
    if (std::getenv("SORVANE_EXPECTED_DPI") != nullptr) {
        BeAwareOfTheMonitorsScale();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
