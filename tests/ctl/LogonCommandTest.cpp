// `sorvanectl logon`: its words and exit codes; on Windows the task itself through Wine's
// Task Scheduler, elsewhere the note that it is Windows only.
#include "ctl/Sorvanectl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What one run leaves behind: its exit code and all it wrote to each stream.
struct LogonRun {
    int exit;
    std::string out;
    std::string err;
};

// Rewinds the temporary file the command wrote to, reads it whole and closes it, so the FILE must
// not be used afterwards.
std::string Drain(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return text;
}

// Runs the command in-process with two anonymous temporary files as its stdout and stderr. Both
// are drained only after the command returns.
LogonRun Ctl(const std::vector<std::string>& arguments) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int exit = RunSorvanectl(arguments, out, err);
    return {exit, Drain(out), Drain(err)};
}

struct LogonCase {
    std::vector<std::string> arguments;
    int exit;
    const char* says;
};

// Each case must end with its own exit code, its message on stderr and nothing on stdout. Outside
// Windows, every form of logon exits 2.
TEST(LogonCommandTest, ExitCodesSayWhatHappened) {
    const std::vector<LogonCase> cases = {
        {{"logon", "enable", "now"}, 2, "unexpected arguments"},
        {{"logon", "--simulate"}, 2, "unknown option --simulate"},
#ifdef _WIN32
        {{"logon"}, 2, "say enable, disable or status"},
        {{"logon", "frobnicate"}, 2, "say enable, disable or status"},
        // The test executable has no window program beside it.
        {{"logon", "enable"}, 11, "sorvane.exe is not beside sorvanectl"},
#else
        {{"logon", "status"}, 2, "for the Windows window program only"},
        {{"logon", "enable"}, 2, "for the Windows window program only"},
#endif
    };
    for (const LogonCase& c : cases) {
        const LogonRun run = Ctl(c.arguments);
        const std::string what = c.arguments.size() > 1 ? c.arguments[1] : "(none)";
        EXPECT_EQ(run.exit, c.exit) << what << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << what << ": " << run.err;
        EXPECT_EQ(run.out, "") << what;
    }
}

#ifdef _WIN32
TEST(LogonCommandTest, StatusSaysWhetherTheTaskExistsAndDisableIsAlwaysDone) {
    // Disable runs first so that the status check that follows finds no task, whatever earlier
    // runs left behind.
    EXPECT_EQ(Ctl({"logon", "disable"}).exit, 0);
    const LogonRun status = Ctl({"logon", "status"});
    EXPECT_EQ(status.exit, 0) << status.err;
    EXPECT_EQ(status.out, "disabled\n");
    EXPECT_EQ(Ctl({"logon", "disable"}).exit, 0) << "nothing to remove is no failure";
}
#endif

TEST(LogonCommandTest, TheUsageNamesTheCommand) {
    // --help exits 0 and prints the usage line to stdout.
    const LogonRun help = Ctl({"logon", "--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_NE(help.out.find("sorvanectl logon enable | disable | status"), std::string::npos)
        << help.out;
}

} // namespace
