#include "platform/StopRequest.h"

#include <csignal>
#include <ctime>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

constexpr int kSliceMs = 20;

extern "C" void OnStopSignal(int) {
    g_stopRequested = 1;
}

} // namespace

void InstallStopHandler() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

bool StopRequested() {
    return g_stopRequested != 0;
}

bool WaitForStop(int milliseconds) {
    while (milliseconds > 0 && !StopRequested()) {
        const int slice = milliseconds < kSliceMs ? milliseconds : kSliceMs;
        const timespec pause{0, slice * 1000000L};
        nanosleep(&pause, nullptr);
        milliseconds -= slice;
    }
    return StopRequested();
}

void StopFinished() {}
