/*
 * Implements `sorvanectl logon`. On Windows it registers, removes or queries the current user's
 * Task Scheduler task for the window program beside this executable; on other systems it only
 * refuses, with the usage exit code. Scheduler errors go through Fail, which turns each into one
 * stderr line and an exit code.
 */
#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"

#ifdef _WIN32
#include "platform/win/LogonTask.h"
#include "platform/win/Win32Error.h"

#include <string_view>
#endif

#ifdef _WIN32

namespace {

// Access denied maps to exit 8 with advice to use an administrator console; any other error maps
// to exit 11 with the system's message.
int Fail(const CtlContext& context, const std::string& action, const std::error_code& error) {
    const std::string head = "logon " + action + ": ";
    if (IsWin32Error(error, ERROR_ACCESS_DENIED)) {
        context.Tell(head + "administrator rights are needed; run it from a console opened as "
                            "administrator");
        return kExitNeedsAdministrator;
    }
    context.Tell(head + "the Task Scheduler failed: " + error.message());
    return kExitLogonTaskFailed;
}

} // namespace

int RunLogon(CtlContext& context) {
    const auto& positional = context.options.positional;
    const std::string action = positional.empty() ? "" : positional.front();
    // The task object is built before the action is known, so it is also built for an unknown
    // action.
    ScheduledLogonTask task = ScheduledLogonTask::ForCurrentUser(WindowProgramBesideThis());
    if (action == "enable") {
        // Checked before Register so that no task is created for a program file that is not there.
        if (GetFileAttributesW(WindowProgramBesideThis().c_str()) == INVALID_FILE_ATTRIBUTES) {
            context.Tell("logon enable: sorvane.exe is not beside sorvanectl");
            return kExitLogonTaskFailed;
        }
        const std::error_code error = task.Register();
        return error ? Fail(context, action, error) : kExitDone;
    }
    if (action == "disable") {
        const std::error_code error = task.Remove();
        return error ? Fail(context, action, error) : kExitDone;
    }
    if (action == "status") {
        bool exists = false;
        if (const std::error_code error = task.Query(exists)) {
            return Fail(context, action, error);
        }
        // Status goes on stdout as one word, so a script can read it.
        std::fprintf(context.out, "%s\n", exists ? "enabled" : "disabled");
        return kExitDone;
    }
    context.Tell("logon: say enable, disable or status; see 'sorvanectl logon --help'");
    return kExitUsage;
}

#else

int RunLogon(CtlContext& context) {
    context.Tell("logon: starting at logon is for the Windows window program only");
    return kExitUsage;
}

#endif
