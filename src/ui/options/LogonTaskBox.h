#pragma once

#include "platform/win/LogonTask.h"

#include <windows.h>

// The options window's "start at logon" box: ticked while the logon task exists; a click
// registers or removes the task, telling the user when that fails.
class LogonTaskBox {
public:
    explicit LogonTaskBox(LogonTaskStore& store) : m_store(store) {}

    // Ticks `box` when the task exists now.
    void Show(HWND box);
    // Registers the task when `box` is clear, removes it when ticked, then shows what holds.
    void Click(HWND box);

private:
    LogonTaskStore& m_store;
};

// The current user's logon task for this program.
LogonTaskStore& ThisProgramsLogonTask();
