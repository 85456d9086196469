#pragma once

#include <string>
#include <vector>

#include "res/resource.h"

#include <windows.h>

#include <shellapi.h>

// The message the tray icon sends its window; lParam carries the mouse message over the icon.
inline constexpr UINT WM_TRAY_NOTIFY = WM_USER + 1;
inline constexpr UINT kTrayIconId = IDR_MAINFRAME;

// The dialog's icon in the notification area. The registration record keeps the first (ANSI,
// GBK tip) form; each call to the shell goes out in the wide form of the same version.
class TrayIcon {
public:
    TrayIcon() = default;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Fills the record for `dialog` and adds the icon; true when the shell took it.
    bool Add(HWND dialog);
    // Deletes the icon by window and id, if Add has run.
    void Remove();
    // Add has run and Remove has not, whether or not the shell took the icon.
    bool IsAdded() const { return m_bAdded; }
    // The icon is in the notification area, where it can bring a hidden window back.
    bool IsInTray() const { return m_bAdded && m_bInTray; }
    // The shell announces with this message that it has rebuilt the notification area.
    static UINT TaskbarCreatedMessage();
    // Adds the icon again after the shell's restart; true when `message` is that announcement.
    bool OnTaskbarCreated(UINT message);

    const NOTIFYICONDATAA& Record() const { return m_nid; }

private:
    bool Register();

    NOTIFYICONDATAA m_nid{};
    bool m_bAdded = false;
    bool m_bInTray = false;
};

// Tracks the tray menu's popup at the cursor for the main window, loading the menu for this
// one showing and destroying it when the popup closes. With `profiles` (GBK names) the popup
// also holds a "配置" submenu listing them (see AddProfileMenu).
void ShowTrayMenu(const std::vector<std::string>& profiles = {});
