#pragma once

#include <string>
#include <system_error>

// The task that starts the window program when its user logs on, as some store keeps it.
class LogonTaskStore {
public:
    virtual ~LogonTaskStore() = default;

    // Whether the task exists now, whoever registered it.
    virtual std::error_code Query(bool& exists) = 0;
    // Registers the task, replacing one of the same name.
    virtual std::error_code Register() = 0;
    // Removes the task; removing one that does not exist succeeds.
    virtual std::error_code Remove() = 0;
};

// The logon task in the Task Scheduler's root folder, through its COM interface.
class ScheduledLogonTask : public LogonTaskStore {
public:
    // The task named `taskName` that starts `program` in the tray at `userId`'s logon.
    ScheduledLogonTask(std::wstring taskName, std::wstring userId, std::wstring program);
    // The current user's task for the program at `program`.
    static ScheduledLogonTask ForCurrentUser(std::wstring program);

    std::error_code Query(bool& exists) override;
    std::error_code Register() override;
    std::error_code Remove() override;
    // The task's definition as the scheduler gives it back.
    std::error_code ReadXml(std::wstring& xml);

    const std::wstring& TaskName() const { return m_taskName; }

private:
    std::wstring m_taskName;
    std::wstring m_userId;
    std::wstring m_program;
};

// The account this process runs as, "DOMAIN\user"; empty when it cannot be found.
std::wstring CurrentUserId();
// The window program beside this executable (sorvane.exe in the same folder).
std::wstring WindowProgramBesideThis();
