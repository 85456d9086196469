/*
 * Probes the shell and windows from outside the program. Tray-icon calls are built only from the
 * window and kTrayIconId. Menu item states are read by position, and a client-area size is turned
 * into a window size.
 */
#include "ShellProbes.h"

#include "ui/main/TrayIcon.h"

#include <shellapi.h>

BOOL NotifyShell(HWND hwnd, DWORD message) {
    NOTIFYICONDATAW record{};
    record.cbSize = NOTIFYICONDATAW_V1_SIZE;
    record.hWnd = hwnd;
    record.uID = kTrayIconId;
    return Shell_NotifyIconW(message, &record);
}

bool IconPresent(HWND hwnd) {
    // NIM_MODIFY with no flags set changes nothing, but it fails when the shell holds no icon for
    // this window and ID.
    return NotifyShell(hwnd, NIM_MODIFY) != FALSE;
}

std::vector<UINT> MenuItemStates(HMENU menu) {
    std::vector<UINT> states;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        states.push_back(GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION));
    }
    return states;
}

void SetClientSize(HWND hwnd, int width, int height) {
    RECT window{};
    RECT client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    // The client rectangle starts at 0,0, so its right and bottom are its size. For example, a
    // window 416 wide with a client 400 wide has a frame of 16.
    const int frameX = (window.right - window.left) - client.right;
    const int frameY = (window.bottom - window.top) - client.bottom;
    SetWindowPos(hwnd, nullptr, 0, 0, width + frameX, height + frameY,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
