/*
 * Wraps menu handles in CMenu objects and keeps one lasting wrapper per handle in a process-wide
 * map, so asking twice for the same handle gives the same object. A wrapper stays until
 * DestroyMenu on it or on a parent menu removes it along with its submenus. TrackPopupMenu records
 * the menu it is tracking in a global that GetTrackedMenu reads. Item text arrives as GBK and is
 * converted to UTF-16 for the platform.
 */
#include "framework/CMenu.h"

#include "framework/Gbk.h"
#include "framework/TextLanguage.h"

#include <map>
#include <memory>

namespace {

HMENU g_trackedMenu = nullptr;

std::map<HMENU, std::unique_ptr<CMenu>>& Wrappers() {
    static std::map<HMENU, std::unique_ptr<CMenu>> wrappers;
    return wrappers;
}

// Drops the wrappers of `menu` and of its submenus, which die with it.
void ForgetWrappers(HMENU menu) {
    const int count = ::GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        if (const HMENU submenu = ::GetSubMenu(menu, position)) {
            ForgetWrappers(submenu);
        }
    }
    Wrappers().erase(menu);
}

} // namespace

CMenu* CMenu::FromHandle(HMENU menu) {
    if (menu == nullptr) {
        return nullptr;
    }
    // operator[] inserts an empty slot for a new handle, which is then filled in; a known handle
    // gets back its existing wrapper.
    auto& wrapper = Wrappers()[menu];
    if (!wrapper) {
        wrapper = std::make_unique<CMenu>();
        wrapper->m_hMenu = menu;
    }
    return wrapper.get();
}

HMENU CMenu::GetTrackedMenu() {
    return g_trackedMenu;
}

BOOL CMenu::LoadMenu(UINT id) {
    m_hMenu = ::LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    ShowMenuTexts(m_hMenu);
    return m_hMenu != nullptr;
}

BOOL CMenu::DestroyMenu() {
    // The wrappers are forgotten before the handle is destroyed, because walking the submenus
    // needs a live menu.
    ForgetWrappers(m_hMenu);
    const BOOL destroyed = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return destroyed;
}

CMenu* CMenu::GetSubMenu(int position) const {
    return FromHandle(::GetSubMenu(m_hMenu, position));
}

int CMenu::GetMenuItemCount() const {
    return ::GetMenuItemCount(m_hMenu);
}

UINT CMenu::GetMenuItemID(int position) const {
    return ::GetMenuItemID(m_hMenu, position);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, HWND owner) {
    // Saved and restored so that a popup tracked from inside another popup leaves the outer one
    // recorded again once it returns.
    const HMENU outer = g_trackedMenu;
    g_trackedMenu = m_hMenu;
    const BOOL result = ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner, nullptr);
    g_trackedMenu = outer;
    return result;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const std::string& text) {
    const std::wstring wide = WideFromGbk(text);
    // A separator takes no text, so a null string is passed for it.
    return ::AppendMenuW(m_hMenu, flags, id, (flags & MF_SEPARATOR) ? nullptr : wide.c_str());
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
    return ::EnableMenuItem(m_hMenu, item, enable);
}

UINT CMenu::CheckMenuItem(UINT item, UINT check) {
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, item, check));
}
