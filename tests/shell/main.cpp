#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace {

// No test may hang the run: a modal loop that a test failed to close ends the process.
constexpr DWORD kWatchdogMs = 240000;

DWORD WINAPI Watchdog(LPVOID) {
    ::Sleep(kWatchdogMs);
    std::fputs("shell_tests: watchdog expired, a modal loop did not end\n", stderr);
    std::fflush(stderr);
    ExitProcess(3);
}

} // namespace

int main(int argc, char** argv) {
    CloseHandle(CreateThread(nullptr, 0, &Watchdog, nullptr, 0, nullptr));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
