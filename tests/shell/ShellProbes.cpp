#include "ShellProbes.h"

#include "ui/TrayIcon.h"

#include <shellapi.h>

BOOL NotifyShell(HWND hwnd, DWORD message) {
    NOTIFYICONDATAW record{};
    record.cbSize = NOTIFYICONDATAW_V1_SIZE;
    record.hWnd = hwnd;
    record.uID = kTrayIconId;
    return Shell_NotifyIconW(message, &record);
}

bool IconPresent(HWND hwnd) {
    return NotifyShell(hwnd, NIM_MODIFY) != FALSE;
}

std::vector<UINT> MenuItemStates(HMENU menu) {
    std::vector<UINT> states;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        states.push_back(GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION));
    }
    return states;
}
