#pragma once

#include <windows.h>

#include <string>

class CCmdTarget;
class CMenu;
class CWnd;

// The state of one menu item while it is offered to the command-UI update handlers. An update
// handler receives the record and may enable, check or rename the item through it.
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;       // the popup holding the item
    CMenu* m_pSubMenu = nullptr;    // the submenu the item opens, or null for a normal item
    CMenu* m_pParentMenu = nullptr; // the menu holding the popup, when known
    CWnd* m_pOther = nullptr;       // always null for menu items
    BOOL m_bEnableChanged = FALSE;

    // Enables the item at m_nIndex, or greys and disables it. An item that opens a submenu is
    // left alone.
    void Enable(BOOL bOn = TRUE);
    // Checks (non-zero) or unchecks the item; a submenu entry is left alone.
    void SetCheck(int nCheck = 1);
    // Replaces the item's text, keeping its state; a submenu entry is left alone.
    void SetText(const std::string& text);

    // Offers m_nID to `pTarget`'s update handlers. With `bDisableIfNoHandler`, an item that no
    // update handler enabled or disabled is enabled exactly when a command handler exists.
    void DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);
};
