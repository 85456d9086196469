// The tray menu's "配置" submenu, driven by keys through the real dialog's tray menu: it applies
// the chosen profile through the voltage menu's command path and journals it, and the tray
// menu's own items stay as they are.
#include "ModalHarness.h"
#include "ShellProbes.h"

#include "framework/CMenu.h"
#include "hw/BusArbiter.h"
#include "support/RecordingPortSpace.h"
#include "support/SmbusTransactions.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "voltage/VoltageJournal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr UINT kMenuTimeoutMs = 5000;
// GetMenuItemID's answer for an item that opens a submenu.
constexpr UINT kSubmenuEntry = static_cast<UINT>(-1);

void CALLBACK EndMenuAfterTimeout(HWND, UINT, UINT_PTR, DWORD) {
    EndMenu();
}

struct MenuItem {
    UINT id;
    std::wstring text;
    UINT state;
    bool operator==(const MenuItem&) const = default;
    friend void PrintTo(const MenuItem& item, std::ostream* os) {
        *os << item.id << " state " << item.state << " text of " << item.text.size();
    }
};

std::vector<MenuItem> ItemsOf(HMENU menu) {
    std::vector<MenuItem> items;
    const std::vector<UINT> states = MenuItemStates(menu);
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        items.push_back({::GetMenuItemID(menu, i), text, states.at(static_cast<std::size_t>(i))});
    }
    return items;
}

// The main dialog whose tray menu is looked into once, when it first idles, and then typed into.
class TrayMenuDialog : public ScriptedDialog {
public:
    using ScriptedDialog::ScriptedDialog;

    void OpenTrayMenu(std::vector<WPARAM> keys) {
        m_keys = std::move(keys);
        m_seen = false;
        const UINT_PTR timeout = ::SetTimer(nullptr, 0, kMenuTimeoutMs, &EndMenuAfterTimeout);
        SendMessage(WM_TRAY_NOTIFY, kTrayIconId, WM_RBUTTONDOWN);
        ::KillTimer(nullptr, timeout);
    }

    std::vector<MenuItem> trayItems;
    std::vector<MenuItem> profileItems; // the "配置" submenu's, when there is one

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ENTERIDLE && wParam == MSGF_MENU && !m_seen) {
            m_seen = true;
            const HMENU tracked = CMenu::GetTrackedMenu();
            trayItems = ItemsOf(tracked);
            profileItems.clear();
            for (int i = 0; i < ::GetMenuItemCount(tracked); ++i) {
                if (const HMENU sub = ::GetSubMenu(tracked, i)) {
                    profileItems = ItemsOf(sub);
                }
            }
            for (const WPARAM key : m_keys) {
                PostMessage(WM_KEYDOWN, key);
            }
            if (m_keys.empty()) {
                ::EndMenu();
            }
            return 0;
        }
        return ScriptedDialog::WindowProc(message, wParam, lParam);
    }

private:
    std::vector<WPARAM> m_keys;
    bool m_seen = false;
};

const VoltageProfile kQuiet{"quiet", "default", "default", "default"};
const VoltageProfile kFast{"fast", "1.465", "+0.03", "+0.06"};
// The voltage menu's commands for kFast's values.
const std::vector<UINT> kFastCommands = {ID_CPU_1465, ID_MEM_PLUS30, ID_CHIPSET_PLUS60};

// Right press, down to "配置" (title, show, history, 配置), into it, down to the second profile.
const std::vector<WPARAM> kChooseSecondProfile = {VK_DOWN,  VK_DOWN, VK_DOWN,  VK_DOWN,
                                                  VK_RIGHT, VK_DOWN, VK_RETURN};

class ProfileMenuTest : public testing::Test {
protected:
    ProfileMenuTest() : file(Utf8(folder.Path() / "settings.json")) {
        port.defaultByte = kDone;
        settings.profiles = {kQuiet, kFast};
    }

    TempFolder folder;
    SettingsFile file;
    Settings settings;
    RecordingPortSpace port;
    UnsharedBus bus;
    MessageBoxCloser closer;
};

TEST_F(ProfileMenuTest, TheTraysProfileItemAppliesTheMenuCommandsAndJournalsThem) {
    TrayMenuDialog dlg(port, bus, false, nullptr, settings);
    dlg.UseSettingsFile(file, {});
    std::vector<PortEvent> byMenu;
    std::vector<PortEvent> byTray;
    dlg.Run([&](ScriptedDialog& d) {
        port.trace.clear();
        for (const UINT id : kFastCommands) {
            d.SendMessage(WM_COMMAND, id);
        }
        byMenu = std::exchange(port.trace, {});
        dlg.OpenTrayMenu(kChooseSecondProfile);
        PumpUntil([&] { return !port.trace.empty(); }, kMenuTimeoutMs);
        byTray = port.trace;
    });
    ASSERT_FALSE(byMenu.empty());
    EXPECT_EQ(byTray, byMenu);

    const std::vector<JournalRow> rows = ReadVoltageJournal(VoltageJournalPath(file.Path()));
    ASSERT_EQ(rows.size(), 6u);
    const std::vector<std::pair<std::string, std::string>> railValues = {
        {"cpu", "1.465"}, {"memory", "+0.03"}, {"chipset", "+0.06"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const bool fromTray = i >= railValues.size();
        EXPECT_EQ(rows[i].source, fromTray ? "profile" : "menu");
        EXPECT_EQ(rows[i].profile, fromTray ? "fast" : "");
        EXPECT_EQ(rows[i].rail, railValues[i % 3].first);
        EXPECT_EQ(rows[i].value, railValues[i % 3].second);
        EXPECT_EQ(rows[i].outcome, "done");
        EXPECT_FALSE(rows[i].simulated);
    }
    EXPECT_TRUE(closer.boxes.empty());
}

// The tray menu's own items keep their ids, texts and states around the "配置" entry, which is
// enabled, as are the profiles under it; without profiles there is no such entry.
TEST_F(ProfileMenuTest, TheTrayMenuKeepsItsItemsAroundTheProfileSubmenu) {
    std::vector<MenuItem> plain;
    {
        TrayMenuDialog dlg(port, bus);
        dlg.Run([&](ScriptedDialog&) {
            dlg.OpenTrayMenu({});
            plain = dlg.trayItems;
            EXPECT_TRUE(dlg.profileItems.empty());
        });
    }
    ASSERT_EQ(plain.size(), 6u);
    EXPECT_EQ(plain[3].id, static_cast<UINT>(ID_TRAY_HISTORY));

    TrayMenuDialog dlg(port, bus, false, nullptr, settings);
    dlg.Run([&](ScriptedDialog&) {
        dlg.OpenTrayMenu({});
        ASSERT_EQ(dlg.trayItems.size(), plain.size() + 1);
        std::vector<MenuItem> around = dlg.trayItems;
        const MenuItem entry = around[4];
        around.erase(around.begin() + 4);
        EXPECT_EQ(around, plain);
        EXPECT_EQ(entry.id, kSubmenuEntry);
        EXPECT_EQ(entry.text, L"配置");
        EXPECT_EQ(entry.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED), 0u);
        const std::vector<MenuItem> profiles = {{ID_TRAY_PROFILE_FIRST, L"quiet", 0},
                                                {ID_TRAY_PROFILE_FIRST + 1, L"fast", 0}};
        EXPECT_EQ(dlg.profileItems, profiles);
    });
    EXPECT_TRUE(closer.boxes.empty());
}

} // namespace
