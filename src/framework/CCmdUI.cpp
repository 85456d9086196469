/*
 * Lets update handlers change one menu item, found by its position in its popup, and drives the
 * update through the target's command routing.
 */
#include "framework/CCmdUI.h"

#include "framework/CCmdTarget.h"
#include "framework/CMenu.h"
#include "framework/Gbk.h"

namespace {

// An id whose low half is all ones names no command.
constexpr UINT kNoCommandLowWord = 0xFFFF;

} // namespace

void CCmdUI::Enable(BOOL bOn) {
    if (m_pSubMenu != nullptr) {
        return;
    }
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
    // This flag tells DoUpdate that a handler decided the enable state; SetCheck and SetText leave
    // it alone.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pSubMenu != nullptr) {
        return;
    }
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck != 0 ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetText(const std::string& text) {
    if (m_pSubMenu != nullptr) {
        return;
    }
    std::wstring wide = WideFromGbk(text);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = wide.data();
    ::SetMenuItemInfoW(m_pMenu->m_hMenu, m_nIndex, TRUE, &info);
}

void CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler) {
    // Id 0 and ids whose low half is 0xFFFF, such as 0xFFFF or 0x1FFFF, get no update.
    if (m_nID == 0 || LOWORD(m_nID) == kNoCommandLowWord) {
        return;
    }
    m_bEnableChanged = FALSE;
    pTarget->OnCmdMsg(m_nID, CmdCode::UpdateCommandUi, this);
    if (bDisableIfNoHandler && !m_bEnableChanged) {
        // This runs only when no handler called Enable, so a handler's choice is never overridden.
        // Enable itself sets the flag again.
        Enable(pTarget->OnCmdMsg(m_nID, CmdCode::HasCommandHandler, nullptr));
    }
}
