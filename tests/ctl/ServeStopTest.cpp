// A stop asked for the moment serve says where it listens ends it cleanly: the handler is in
// place before the first line.
#ifndef _WIN32

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Bounds each wait on the child. Twenty attempts raise the chance of sending the signal right
// after the line appears.
constexpr int kTimeoutMs = 10000;
constexpr int kTries = 20;

// In each attempt the child's stderr goes into a pipe. The parent waits for "serving on ", sends
// SIGTERM at once, and expects exit 0 and the metrics file in the textfile folder. The child is
// reaped and the pipe closed before the asserts, so a failed attempt leaves no child behind.
TEST(SorvanectlServe, SigtermAsSoonAsItSaysWhereItListensEndsItCleanly) {
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const TempFolder folder;
        const std::string textfile = (folder.Path() / "textfile").string();
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(err[1], STDERR_FILENO);
            close(err[0]);
            execl(SORVANECTL_PATH, "sorvanectl", "serve", "--simulate", "--listen", "127.0.0.1:0",
                  "--textfile", textfile.c_str(), static_cast<char*>(nullptr));
            // If the exec fails, _exit ends the forked copy at once, without running the test
            // framework's cleanup in the child.
            _exit(127);
        }
        close(err[1]);
        const bool told = ReadUntil(err[0], "serving on ", kTimeoutMs);
        kill(pid, SIGTERM);
        const int exit = WaitForExit(pid, kTimeoutMs);
        close(err[0]);
        ASSERT_TRUE(told);
        ASSERT_EQ(exit, 0);
        // The textfile folder did not exist before the run, so serve created it and wrote
        // sorvane.prom before it ended.
        ASSERT_TRUE(std::filesystem::is_regular_file(folder.Path() / "textfile" / "sorvane.prom"));
    }
}

} // namespace

#endif
