#pragma once

#include <windows.h>

// One window program per logon session: the first start holds a named mutex and marks its main
// window; a later start finds that window, asks it to come forward and ends.
class SingleInstance {
public:
    SingleInstance() = default;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();

    // True when no other start holds the session's mutex; this one holds it from now on.
    bool Claim();
    // Asks the first start's main window to show itself and come to the front, waiting up to
    // `waitMs` for a first start still opening its window; false when none was found.
    static bool ForwardToFirst(DWORD waitMs);

    // Marks `mainWindow` as the one a later start forwards to.
    static void MarkMainWindow(HWND mainWindow);
    static void UnmarkMainWindow(HWND mainWindow);
    // The message a later start posts to the marked window.
    static UINT ShowRequestMessage();

private:
    HANDLE m_mutex = nullptr;
};
