/*
 * Builds the tray's profile submenu and maps its item ids back to profile indexes. Both functions
 * cap the list at kTrayProfileItems, so an id maps back only if it was handed out.
 */
#include "ui/main/ProfileMenu.h"

#include "framework/CMenu.h"
#include "framework/Gbk.h"
#include "res/resource.h"

#include <algorithm>

namespace {

constexpr const char* kProfileMenuText = "配置";

// The resource ids hold exactly the capped count, so FIRST + i stays in range for every listed
// profile.
static_assert(ID_TRAY_PROFILE_LAST - ID_TRAY_PROFILE_FIRST + 1 == kTrayProfileItems);

// The position right after the history item; the end when there is none.
UINT PositionAfterHistory(const CMenu& popup) {
    const int count = popup.GetMenuItemCount();
    for (int position = 0; position < count; ++position) {
        if (popup.GetMenuItemID(position) == ID_TRAY_HISTORY) {
            return static_cast<UINT>(position + 1);
        }
    }
    // No history item: the submenu goes at the end.
    return static_cast<UINT>(count);
}

} // namespace

void AddProfileMenu(CMenu& trayPopup, const std::vector<std::string>& profiles) {
    const HMENU submenu = ::CreatePopupMenu();
    // With 100 profiles only the first 80 get items.
    const std::size_t count = std::min(profiles.size(), kTrayProfileItems);
    for (std::size_t i = 0; i < count; ++i) {
        ::AppendMenuW(submenu, MF_STRING, ID_TRAY_PROFILE_FIRST + i,
                      WideFromGbk(profiles[i]).c_str());
    }
    ::InsertMenuW(trayPopup.m_hMenu, PositionAfterHistory(trayPopup), MF_BYPOSITION | MF_POPUP,
                  reinterpret_cast<UINT_PTR>(submenu), WideFromGbk(kProfileMenuText).c_str());
}

int ProfileOfTrayItem(unsigned id, std::size_t profileCount) {
    const std::size_t listed = std::min(profileCount, kTrayProfileItems);
    // With 3 profiles, FIRST + 3 gives -1, as does any id below FIRST.
    if (id < ID_TRAY_PROFILE_FIRST || id >= ID_TRAY_PROFILE_FIRST + listed) {
        return -1;
    }
    return static_cast<int>(id - ID_TRAY_PROFILE_FIRST);
}
