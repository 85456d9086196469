#pragma once

#include <string>

// Who and what the logon task starts.
struct LogonTaskRequest {
    // The account the task runs for and whose logon starts it ("DOMAIN\user").
    std::string userId;
    // The window program's full path.
    std::string program;
};

// The Task Scheduler's XML (schema version 1.2) for a task that starts the window program in the
// tray when `request.userId` logs on: a short while after the logon, with the user's highest
// rights, for as long as it runs and on battery too. UTF-8, without an XML declaration.
std::string LogonTaskXml(const LogonTaskRequest& request);

// The program's argument in the task.
inline constexpr const char* kLogonTaskArguments = "--tray";
