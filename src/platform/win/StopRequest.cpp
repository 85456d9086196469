#include "platform/StopRequest.h"

#include <windows.h>

#include <algorithm>

namespace {

// Manual-reset events: a stop was asked for; the command has finished.
HANDLE g_stopRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
HANDLE g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);

// Windows ends the process when the handler of a closing console returns, so the handler waits
// (within the system's grace period) until the command has finished its work in hand.
constexpr DWORD kCloseGraceMs = 4000;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        SetEvent(g_stopRequested);
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
            WaitForSingleObject(g_finished, kCloseGraceMs);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void InstallStopHandler() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RequestStop() {
    SetEvent(g_stopRequested);
}

bool StopRequested() {
    return WaitForSingleObject(g_stopRequested, 0) == WAIT_OBJECT_0;
}

bool WaitForStop(long long milliseconds) {
    // A negative time is no wait, never a DWORD of some 49 days; nor does a long one become
    // INFINITE.
    const auto wait = static_cast<DWORD>(std::clamp<long long>(milliseconds, 0, INFINITE - 1));
    return WaitForSingleObject(g_stopRequested, wait) == WAIT_OBJECT_0;
}

void StopFinished() {
    SetEvent(g_finished);
}
