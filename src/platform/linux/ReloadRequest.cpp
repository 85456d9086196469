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
// The command had a controlling terminal when the handler was installed.
bool g_hadTerminal = false;

bool HasTerminal() {
    const int terminal = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        return false;
    }
    ::close(terminal);
    return true;
}

// Async-signal-safe: open and close are.
extern "C" void OnHangUp(int) {
    const int savedErrno = errno;
    if (g_hadTerminal && !HasTerminal()) {
        RequestStop();
    } else {
        RequestReload();
    }
    errno = savedErrno;
}

} // namespace

void InstallReloadHandler() {
    g_hadTerminal = HasTerminal();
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
