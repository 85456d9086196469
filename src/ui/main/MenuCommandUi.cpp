#include "ui/main/MenuCommandUi.h"

#include "framework/CCmdUI.h"
#include "framework/CMenu.h"
#include "framework/CWnd.h"

#include <cassert>

namespace {

// The id GetMenuItemID gives for an item that opens a submenu.
constexpr UINT kSubmenuItemId = static_cast<UINT>(-1);

// The popup being tracked is its own parent; a top-level popup of the menu bar has the bar;
// any other popup (a nested submenu, the system menu) has none.
CMenu* ParentMenuOf(const CWnd& owner, CMenu* pPopupMenu) {
    if (CMenu::GetTrackedMenu() == pPopupMenu->m_hMenu) {
        return pPopupMenu;
    }
    CMenu* pMenuBar = owner.GetMenu();
    if (pMenuBar == nullptr) {
        return nullptr;
    }
    const int count = pMenuBar->GetMenuItemCount();
    for (int position = 0; position < count; ++position) {
        const CMenu* pSubMenu = pMenuBar->GetSubMenu(position);
        if (pSubMenu != nullptr && pSubMenu->m_hMenu == pPopupMenu->m_hMenu) {
            return pMenuBar;
        }
    }
    return nullptr;
}

UINT ItemCount(const CMenu& menu) {
    return static_cast<UINT>(menu.GetMenuItemCount());
}

UINT ItemId(const CMenu& menu, UINT position) {
    return menu.GetMenuItemID(static_cast<int>(position));
}

} // namespace

void UpdateMenuCommandUi(CWnd& owner, CMenu* pPopupMenu) {
    assert(pPopupMenu != nullptr);

    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    assert(state.m_pOther == nullptr);
    assert(state.m_pParentMenu == nullptr);
    state.m_pParentMenu = ParentMenuOf(owner, pPopupMenu);

    state.m_nIndexMax = ItemCount(*pPopupMenu);
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
        state.m_nID = ItemId(*pPopupMenu, state.m_nIndex);
        if (state.m_nID == 0) {
            continue; // separator, or an item without a command
        }
        assert(state.m_pOther == nullptr);
        assert(state.m_pMenu != nullptr);

        if (state.m_nID == kSubmenuItemId) {
            state.m_pSubMenu = pPopupMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (state.m_pSubMenu == nullptr) {
                continue;
            }
            const UINT firstId = ItemId(*state.m_pSubMenu, 0);
            if (firstId == 0 || firstId == kSubmenuItemId) {
                continue;
            }
            state.m_nID = firstId;
            state.DoUpdate(&owner, TRUE);
        } else {
            state.m_pSubMenu = nullptr;
            state.DoUpdate(&owner, FALSE);
        }

        // An update handler may have removed items: step back by the number removed (wrapping
        // below zero), then past any items that still carry the id just offered.
        const UINT count = ItemCount(*pPopupMenu);
        if (count < state.m_nIndexMax) {
            state.m_nIndex -= state.m_nIndexMax - count;
            while (state.m_nIndex < count && ItemId(*pPopupMenu, state.m_nIndex) == state.m_nID) {
                state.m_nIndex++;
            }
        }
        state.m_nIndexMax = count;
    }
}
