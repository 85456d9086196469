#pragma once

#include <windows.h>

#include <string>

// A menu handle. Menus loaded through a CMenu belong to it until DestroyMenu; wrappers from
// FromHandle only name a menu that someone else owns.
class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // A lasting wrapper for `menu` (one per handle), or null for no menu.
    static CMenu* FromHandle(HMENU menu);
    // The popup that TrackPopupMenu is tracking on this thread, or null.
    static HMENU GetTrackedMenu();

    HMENU m_hMenu = nullptr;

    BOOL LoadMenu(UINT id);
    BOOL DestroyMenu();
    CMenu* GetSubMenu(int position) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner);
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const std::string& text = {});
    UINT EnableMenuItem(UINT item, UINT enable);
    UINT CheckMenuItem(UINT item, UINT check);
};
