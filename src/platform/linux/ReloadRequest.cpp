#include "platform/ReloadRequest.h"

#include "platform/StopRequest.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Lock-free, so a signal handler may set it.
std::atomic<bool> g_reloadRequested{false};
// A hang-up without the terminal the command started with asks for a stop: the command had a
// controlling terminal and did not start with hang-ups ignored (as under nohup).
bool g_stopWithoutTerminal = false;

bool HasTerminal() {
    const int terminal = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        return false;
    }
    ::close(terminal);
    return true;
}

// The disposition the command was started with: nohup starts it ignored.
bool HangUpIgnored() {
    struct sigaction current {};
    return sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Async-signal-safe: open and close are.
extern "C" void OnHangUp(int) {
    const int savedErrno = errno;
    if (g_stopWithoutTerminal && !HasTerminal()) {
        RequestStop();
    } else {
        RequestReload();
    }
    errno = savedErrno;
}

} // namespace

void InstallReloadHandler() {
    g_stopWithoutTerminal = !HangUpIgnored() && HasTerminal();
    struct sigaction action {};
    action.sa_handler = OnHangUp;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

void RequestReload() {
    g_reloadRequested = true;
}

bool TakeReloadRequest() {
    return g_reloadRequested.exchange(false);
}
