/*
 * Turns SIGINT, SIGTERM and SIGHUP, or a direct RequestStop call, into a stop flag plus one byte
 * written to a non-blocking pipe. WaitForStop sleeps in poll on the pipe's read end, so a stop
 * cuts a timed wait short in any thread. It then returns whether a stop was requested.
 */
#include "platform/StopRequest.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr long long kMsPerSecond = 1000;
constexpr long long kNsPerMs = 1000000;

volatile std::sig_atomic_t g_stopRequested = 0;

// A stop writes a byte here, which ends a wait in any thread at once.
struct StopPipe {
    int read = -1;
    int write = -1;
    StopPipe() {
        int ends[2];
        // Non-blocking, so the handler never blocks when many stops fill the pipe. If pipe2 fails,
        // both ends stay -1, and poll ignores a negative descriptor, so waits become plain timed
        // sleeps.
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
};
const StopPipe g_pipe;

// Async-signal-safe.
void MarkStopped() {
    const int savedErrno = errno;
    g_stopRequested = 1;
    if (g_pipe.write >= 0) {
        [[maybe_unused]] const ssize_t ignored = ::write(g_pipe.write, "", 1);
    }
    errno = savedErrno;
}

extern "C" void OnStopSignal(int) {
    MarkStopped();
}

long long SteadyMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds from the monotonic clock, which changes to the wall clock do not move.
    return now.tv_sec * kMsPerSecond + now.tv_nsec / kNsPerMs;
}

} // namespace

void InstallStopHandler() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // A hang-up ignored from the start (nohup) stays ignored.
        const bool ignored = sigaction(signal, nullptr, &current) == 0 &&
                             current.sa_handler == SIG_IGN && signal == SIGHUP;
        if (!ignored) {
            sigaction(signal, &action, nullptr);
        }
    }
}

void RequestStop() {
    MarkStopped();
}

bool StopRequested() {
    return g_stopRequested != 0;
}

bool WaitForStop(long long milliseconds) {
    const long long deadline = SteadyMs() + milliseconds;
    // A zero or negative wait only reports the flag. The byte is never read back, so once a stop
    // is written every later poll returns at once.
    for (long long left = milliseconds; left > 0 && !StopRequested();
         left = deadline - SteadyMs()) {
        pollfd stop{g_pipe.read, POLLIN, 0};
        // A poll ended early by another signal goes on for the time left.
        ::poll(&stop, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    }
    return StopRequested();
}

void StopFinished() {}
