#pragma once

#include <string>
#include <vector>

class CMenu;

// The most profiles the tray menu lists.
inline constexpr std::size_t kTrayProfileItems = 80;

// Puts a "配置" submenu right after the tray popup's history item: one item per profile name
// (GBK), the i-th with the id ID_TRAY_PROFILE_FIRST + i. The submenu goes with the popup.
void AddProfileMenu(CMenu& trayPopup, const std::vector<std::string>& profiles);

// The index of the profile whose tray item is `id`, or -1.
int ProfileOfTrayItem(unsigned id, std::size_t profileCount);
