/*
 * Tests the routing that, when a popup opens, offers each command item to a dialog's command
 * target for update and may ask whether a command handler exists; it also tests CCmdUI::DoUpdate
 * on its own. MenuProbeDlg records each UpdateCommandUi offer, with the parent menu carried in its
 * CCmdUI, and each HasCommandHandler query, then passes both on to its base. Its map sends
 * WM_INITMENUPOPUP into UpdateMenuCommandUi. Open clears the records and sends the message
 * synchronously, so a test reads the offers right afterwards. AnsweringTarget takes the dialog's
 * place for the DoUpdate cases and answers from fixed fields.
 */
#include "ScriptHost.h"
#include "ShellProbes.h"

#include "framework/CCmdUI.h"
#include "framework/CMenu.h"
#include "framework/MessageMapEntries.h"
#include "ui/main/MenuCommandUi.h"
#include "ui/main/VoltageMenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Commands of menus the tests build themselves.
constexpr UINT kIdA = 0x9001;
constexpr UINT kIdB = 0x9002;
constexpr UINT kIdC = 0x9003;
// The only item expected to be offered in the test of skipped items.
constexpr UINT kPlainId = 0x9004;

// Platform system commands (SC_*) start at this value; every offered id before the appended entry
// must be at least this.
constexpr UINT kFirstPlatformSysCommand = 0xF000;
// The period of the timer that closes a tracked popup, so that TrackPopupMenu returns without user
// input.
constexpr UINT kEndMenuPeriodMs = 50;

// A dialog on the main template (so with the real menu bar, its voltage menu filled as the main
// dialog fills it) whose popups go through the routing. It records every request the routing
// makes of it; its map has update handlers for a few ids, which run whatever a test put in
// `onUpdate`, and one command handler (ID_MEM_DEFAULT).
class MenuProbeDlg : public ScriptHostDialog {
public:
    // One recorded offer; parent is the handle of the CCmdUI's parent menu, or null when it has
    // none. PrintTo lets gtest show mismatches readably.
    struct Offer {
        UINT id;
        HMENU parent;
        bool operator==(const Offer&) const = default;
        friend void PrintTo(const Offer& offer, std::ostream* os) {
            *os << offer.id << " parent " << offer.parent;
        }
    };

    // Records first, then defers to the base, so the map's handlers such as OnUpdateItem still
    // run.
    BOOL OnCmdMsg(UINT id, CmdCode code, void* extra) override {
        if (code == CmdCode::UpdateCommandUi) {
            const CMenu* parent = static_cast<CCmdUI*>(extra)->m_pParentMenu;
            offers.push_back({id, parent != nullptr ? parent->m_hMenu : nullptr});
        } else if (code == CmdCode::HasCommandHandler) {
            handlerQueries.push_back(id);
        }
        return ScriptHostDialog::OnCmdMsg(id, code, extra);
    }

    // Both records are cleared first, so they hold only this popup's requests. The low word of
    // lParam is the index 0, and the high word is the system-menu flag, as WM_INITMENUPOPUP
    // defines it.
    void Open(HMENU popup, BOOL systemMenu = FALSE) {
        offers.clear();
        handlerQueries.clear();
        SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(0, systemMenu));
    }

    std::vector<UINT> OfferedIds() const {
        std::vector<UINT> ids;
        for (const Offer& offer : offers) {
            ids.push_back(offer.id);
        }
        return ids;
    }

    HMENU Bar() const { return ::GetMenu(m_hWnd); }

    std::vector<Offer> offers;
    std::vector<UINT> handlerQueries;
    // Keyed by command id; an id without an entry leaves its item as the routing left it.
    std::map<UINT, std::function<void(CCmdUI&)>> onUpdate;

protected:
    // The base runs first so that the menu exists; it is then filled the way the main dialog fills
    // it.
    BOOL OnInitDialog() override {
        const BOOL result = ScriptHostDialog::OnInitDialog();
        FillVoltageMenu(*GetMenu());
        return result;
    }

    // Only these ids have update handlers. For the others, the routing may go on to ask about a
    // command handler, and only ID_MEM_DEFAULT answers yes. The map is static and chained to
    // CDialog's.
    const MessageMap* GetMessageMap() const override {
        static constexpr MessageMapEntry entries[] = {
            MessageEntry<WM_INITMENUPOPUP, &MenuProbeDlg::OnInitMenuPopup>(),
            CommandEntry<ID_MEM_DEFAULT, &MenuProbeDlg::OnCommand>(),
            UpdateCommandUiEntry<ID_FILE_MINIMIZE, &MenuProbeDlg::OnUpdateItem>(),
            UpdateCommandUiEntry<ID_FILE_EXIT, &MenuProbeDlg::OnUpdateItem>(),
            UpdateCommandUiEntry<ID_HELP_INSTRUCTIONS, &MenuProbeDlg::OnUpdateItem>(),
            UpdateCommandUiEntry<ID_CPU_DEFAULT, &MenuProbeDlg::OnUpdateItem>(),
            UpdateCommandUiEntry<kIdA, &MenuProbeDlg::OnUpdateItem>(),
            UpdateCommandUiEntry<kIdB, &MenuProbeDlg::OnUpdateItem>(),
        };
        static const MessageMap map{CDialog::GetThisMessageMap(), entries};
        return &map;
    }

    // Every popup opening, including the system menu and tracked popups, passes through the
    // routing under test.
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL) { UpdateMenuCommandUi(*this, pPopupMenu); }
    void OnCommand() {}
    void OnUpdateItem(CCmdUI* pCmdUI) {
        if (const auto action = onUpdate.find(pCmdUI->m_nID); action != onUpdate.end()) {
            action->second(*pCmdUI);
        }
    }
};

// The popup reached from the menu bar through the positions in `path`.
HMENU PopupAt(HMENU bar, const std::vector<int>& path) {
    // An empty path gives the bar itself; a position with no popup gives null.
    HMENU menu = bar;
    for (int position : path) {
        menu = ::GetSubMenu(menu, position);
    }
    return menu;
}

UINT StateAt(HMENU menu, int position) {
    return ::GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
}

bool IsGreyed(HMENU menu, int position) {
    return (StateAt(menu, position) & MF_GRAYED) != 0;
}

// Texts longer than 63 characters come back cut short.
std::wstring TextAt(HMENU menu, int position) {
    wchar_t text[64] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
    return text;
}

// Id 0 adds a separator and any other id a string item named "item". The caller owns the menu and
// destroys it.
HMENU PopupOf(std::initializer_list<UINT> ids) {
    HMENU popup = ::CreatePopupMenu();
    for (UINT id : ids) {
        ::AppendMenuW(popup, id == 0 ? MF_SEPARATOR : MF_STRING, id, L"item");
    }
    return popup;
}

// Ends the menu mode that TrackPopupMenu is looping in, so the call returns.
void CALLBACK EndTrackedMenu(HWND, UINT, UINT_PTR, DWORD) {
    ::EndMenu();
}

enum class Parent { MenuBar, None };

// path leads from the bar to the popup, ids lists the offers expected in order, handlerQueries
// lists the expected HasCommandHandler queries, and parent says whether offers carry the bar.
struct RoutingCase {
    const char* name;
    std::vector<int> path;
    Parent parent;
    std::vector<UINT> ids;
    std::vector<UINT> handlerQueries;
};

TEST(MenuCommandUi, MenuBarPopupsOfferTheirIdsInOrderAndChangeNothing) {
    // Top-level popups carry the bar as parent, and nested ones carry none. The voltage popup
    // offers the first id of each of its three submenus (the same ids that open the cpu, memory
    // and chipset lists) and asks about a command handler for each.
    const std::vector<RoutingCase> cases = {
        {"file", {0}, Parent::MenuBar, {32800, 32801, 32799, 32771}, {}},
        {"voltage", {1}, Parent::MenuBar, {32780, 32790, 32775}, {32780, 32790, 32775}},
        {"cpu",
         {1, 0},
         Parent::None,
         {32780, 32781, 32782, 32783, 32784, 32785, 32786, 32787, 32788, 32789},
         {}},
        {"memory", {1, 1}, Parent::None, {32790, 32791, 32792, 32793}, {}},
        {"chipset", {1, 2}, Parent::None, {32775, 32776, 32777, 32778}, {}},
        {"help", {2}, Parent::MenuBar, {32779}, {}},
    };
    MenuProbeDlg dlg;
    dlg.Run([&] {
        for (const RoutingCase& c : cases) {
            SCOPED_TRACE(c.name);
            const HMENU popup = PopupAt(dlg.Bar(), c.path);
            const std::vector<UINT> before = MenuItemStates(popup);
            dlg.Open(popup);
            EXPECT_EQ(dlg.OfferedIds(), c.ids);
            const HMENU parent = c.parent == Parent::MenuBar ? dlg.Bar() : nullptr;
            for (const MenuProbeDlg::Offer& offer : dlg.offers) {
                EXPECT_EQ(offer.parent, parent) << offer.id;
            }
            EXPECT_EQ(dlg.handlerQueries, c.handlerQueries);
            // Submenu entries with and without a command handler alike stay enabled.
            EXPECT_EQ(MenuItemStates(popup), before);
        }
    });
}

TEST(MenuCommandUi, TrackedPopupIsItsOwnParentAndItsUnhandledItemStaysEnabled) {
    MenuProbeDlg dlg;
    dlg.Run([&] {
        CMenu tray;
        ASSERT_TRUE(tray.LoadMenu(IDR_TRAY_MENU));
        CMenu* popup = tray.GetSubMenu(0);
        const std::vector<UINT> before = MenuItemStates(popup->m_hMenu);
        dlg.offers.clear();
        // A thread timer with no window fires inside TrackPopupMenu's own message loop and ends
        // the menu after 50 ms. It is killed afterwards so that it cannot fire later.
        const UINT_PTR closer = ::SetTimer(nullptr, 0, kEndMenuPeriodMs, &EndTrackedMenu);
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 10, 10, dlg.m_hWnd);
        ::KillTimer(nullptr, closer);

        const HMENU self = popup->m_hMenu;
        // When tracked, the popup is its own parent for every item, and no handler query is made.
        const std::vector<MenuProbeDlg::Offer> tracked = {{ID_TRAY_TITLE, self},
                                                          {ID_TRAY_SHOW, self},
                                                          {ID_TRAY_HISTORY, self},
                                                          {ID_TRAY_EXIT, self}};
        EXPECT_EQ(dlg.offers, tracked);
        EXPECT_TRUE(dlg.handlerQueries.empty());
        EXPECT_EQ(MenuItemStates(self), before);

        // The same popup opened without tracking has no known parent.
        dlg.Open(self);
        // Opened by message alone, the same first item carries no parent.
        EXPECT_EQ(dlg.offers.at(0), (MenuProbeDlg::Offer{ID_TRAY_TITLE, nullptr}));
        tray.DestroyMenu();
    });
}

TEST(MenuCommandUi, SystemMenuOffersPlatformCommandsThenTheAppendedEntry) {
    MenuProbeDlg dlg;
    dlg.Run([&] {
        // With FALSE, GetSystemMenu gives the window's own copy, which may be changed. The
        // separator gives no offer.
        const HMENU sysMenu = ::GetSystemMenu(dlg.m_hWnd, FALSE);
        ::AppendMenuW(sysMenu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(sysMenu, MF_STRING, IDM_ABOUTBOX, L"about");
        const std::vector<UINT> before = MenuItemStates(sysMenu);

        dlg.Open(sysMenu, TRUE);

        const std::vector<UINT> ids = dlg.OfferedIds();
        ASSERT_GE(ids.size(), 2u);
        EXPECT_EQ(ids.back(), static_cast<UINT>(IDM_ABOUTBOX));
        // Every id but the last must be a platform command.
        for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
            EXPECT_GE(ids[i], kFirstPlatformSysCommand) << i;
        }
        for (const MenuProbeDlg::Offer& offer : dlg.offers) {
            EXPECT_EQ(offer.parent, nullptr) << offer.id;
        }
        EXPECT_TRUE(dlg.handlerQueries.empty());
        EXPECT_EQ(MenuItemStates(sysMenu), before);
    });
}

struct ItemOutcome {
    const char* name;
    std::vector<int> path;
    int position;
    bool greyed;
    bool checked;
};

TEST(MenuCommandUi, UpdateHandlersGreyCheckAndRenameNormalItemsButNeverSubmenuEntries) {
    MenuProbeDlg dlg;
    // ID_CPU_DEFAULT greys, checks and renames at once. It is also the first id of the voltage
    // popup's CPU entry, which must stay unchanged.
    dlg.onUpdate = {
        {ID_FILE_MINIMIZE, [](CCmdUI& ui) { ui.Enable(FALSE); }},
        {ID_FILE_EXIT, [](CCmdUI& ui) { ui.SetCheck(1); }},
        {ID_HELP_INSTRUCTIONS, [](CCmdUI& ui) { ui.SetText("使用说明"); }},
        {ID_CPU_DEFAULT,
         [](CCmdUI& ui) {
             ui.Enable(FALSE);
             ui.SetCheck(1);
             ui.SetText("改名");
         }},
    };
    const std::vector<ItemOutcome> outcomes = {
        {"minimise greyed", {0}, 3, true, false},
        {"exit checked", {0}, 5, false, true},
        {"renamed item keeps its state", {2}, 0, false, false},
        {"cpu submenu entry untouched", {1}, 0, false, false},
        {"cpu default greyed and checked", {1, 0}, 0, true, true},
    };
    dlg.Run([&] {
        // The voltage popup is opened before the cpu popup, so the CPU entry's offer runs the same
        // handler that later changes the cpu popup's first item.
        for (const std::vector<int>& path : {std::vector<int>{0}, {2}, {1}, {1, 0}}) {
            dlg.Open(PopupAt(dlg.Bar(), path));
        }
        for (const ItemOutcome& o : outcomes) {
            SCOPED_TRACE(o.name);
            const HMENU popup = PopupAt(dlg.Bar(), o.path);
            EXPECT_EQ(IsGreyed(popup, o.position), o.greyed);
            EXPECT_EQ((StateAt(popup, o.position) & MF_CHECKED) != 0, o.checked);
        }
        EXPECT_EQ(TextAt(PopupAt(dlg.Bar(), {2}), 0), L"使用说明");
        // The entry that opens the cpu popup keeps its text, though the handler renamed its first
        // id.
        EXPECT_EQ(TextAt(PopupAt(dlg.Bar(), {1}), 0), L"CPU电压");
        EXPECT_EQ(TextAt(PopupAt(dlg.Bar(), {1, 0}), 0), L"改名");
    });
}

TEST(MenuCommandUi, SeparatorsNoCommandIdsAndSubmenusWithoutAFirstCommandAreSkipped) {
    MenuProbeDlg dlg;
    dlg.Run([&] {
        const HMENU popup = ::CreatePopupMenu();
        const HMENU nested = PopupOf({kIdA});
        const HMENU firstIsSubmenu = ::CreatePopupMenu();
        ::AppendMenuW(firstIsSubmenu, MF_POPUP, reinterpret_cast<UINT_PTR>(nested), L"nested");
        ::AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(PopupOf({0, kIdA})), L"sep");
        ::AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(firstIsSubmenu), L"sub");
        ::AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(::CreatePopupMenu()), L"empty");
        ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(popup, MF_STRING, 0xFFFF, L"low word all ones");
        ::AppendMenuW(popup, MF_STRING, kPlainId, L"plain");
        const std::vector<UINT> before = MenuItemStates(popup);

        dlg.Open(popup);

        // Only kPlainId is offered. There is no offer for a popup whose first item is a separator
        // (though kIdA follows), for one whose first item is a submenu, for an empty popup, for a
        // separator, or for an id whose low word is 0xFFFF.
        EXPECT_EQ(dlg.OfferedIds(), std::vector<UINT>{kPlainId});
        EXPECT_TRUE(dlg.handlerQueries.empty());
        EXPECT_EQ(MenuItemStates(popup), before);
        ::DestroyMenu(popup);
    });
}

struct RemovalCase {
    const char* name;
    UINT handlerId;
    UINT removedId;
    std::vector<UINT> offered;
};

// Positions step back by the number of items removed, wrapping below zero, then past items
// that still carry the id just offered.
TEST(MenuCommandUi, ItemsRemovedByAnUpdateHandlerShiftTheWalk) {
    // Each case lists the ids in the order they are offered. In "A removes C", A is offered twice
    // and C never; in "B removes A", the walk ends after B.
    const std::vector<RemovalCase> cases = {
        {"A removes itself", kIdA, kIdA, {kIdA, kIdB, kIdC}},
        {"A removes C", kIdA, kIdC, {kIdA, kIdA, kIdB}},
        {"B removes A", kIdB, kIdA, {kIdA, kIdB}},
    };
    MenuProbeDlg dlg;
    dlg.Run([&] {
        for (const RemovalCase& c : cases) {
            SCOPED_TRACE(c.name);
            const HMENU popup = PopupOf({kIdA, kIdB, kIdC});
            dlg.onUpdate = {
                {c.handlerId, [&](CCmdUI&) { ::DeleteMenu(popup, c.removedId, MF_BYCOMMAND); }}};
            dlg.Open(popup);
            EXPECT_EQ(dlg.OfferedIds(), c.offered);
            ::DestroyMenu(popup);
        }
    });
}

// A command target that answers the routing's requests as a case says.
class AnsweringTarget : public CCmdTarget {
public:
    // Records each request. onUpdate runs only for update offers, and a command handler is
    // reported only when that is asked and hasCommandHandler is set; every other request returns
    // FALSE.
    BOOL OnCmdMsg(UINT, CmdCode code, void* extra) override {
        requests.push_back(code);
        if (code == CmdCode::UpdateCommandUi && onUpdate) {
            onUpdate(*static_cast<CCmdUI*>(extra));
        }
        return code == CmdCode::HasCommandHandler && hasCommandHandler;
    }

    bool hasCommandHandler = false;
    std::function<void(CCmdUI&)> onUpdate;
    std::vector<CmdCode> requests;
};

struct DoUpdateCase {
    const char* name;
    UINT id;
    bool submenuEntry;
    BOOL disableIfNoHandler;
    bool hasCommandHandler;
    int updateEnables; // -1: the update handler leaves the state alone
    std::vector<CmdCode> requests;
    bool greyed;
};

TEST(CCmdUI, DoUpdateOffersTheIdThenEnablesByTheCommandHandlerWhenAsked) {
    using enum CmdCode;
    // Ids 0 and 0x1FFFF (low word 0xFFFF) get no request. "no command handler" is asked and, with
    // disableIfNoHandler set, is greyed. When an update handler calls Enable, a plain item is not
    // asked about a command handler. A submenu entry is still asked but never greyed, even by an
    // update handler.
    const std::vector<DoUpdateCase> cases = {
        {"no id", 0, false, TRUE, false, -1, {}, false},
        {"low word all ones", 0x1FFFF, false, TRUE, false, -1, {}, false},
        {"offered only", kIdA, false, FALSE, false, -1, {UpdateCommandUi}, false},
        {"no command handler",
         kIdA,
         false,
         TRUE,
         false,
         -1,
         {UpdateCommandUi, HasCommandHandler},
         true},
        {"command handler",
         kIdA,
         false,
         TRUE,
         true,
         -1,
         {UpdateCommandUi, HasCommandHandler},
         false},
        {"update handler enables", kIdA, false, TRUE, false, TRUE, {UpdateCommandUi}, false},
        {"update handler greys", kIdA, false, FALSE, true, FALSE, {UpdateCommandUi}, true},
        {"submenu entry without handler",
         kIdA,
         true,
         TRUE,
         false,
         -1,
         {UpdateCommandUi, HasCommandHandler},
         false},
        {"submenu entry greyed by update handler",
         kIdA,
         true,
         TRUE,
         false,
         FALSE,
         {UpdateCommandUi, HasCommandHandler},
         false},
    };
    for (const DoUpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMenu popup;
        // Position 0 holds kIdB and position 1 a submenu whose first item is c.id, so a submenu
        // case works on position 1.
        popup.m_hMenu = PopupOf({kIdB});
        ::AppendMenuW(popup.m_hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(PopupOf({c.id})), L"sub");
        const int position = c.submenuEntry ? 1 : 0;

        CCmdUI state;
        state.m_pMenu = &popup;
        state.m_nIndex = static_cast<UINT>(position);
        // The popup's item count: kIdB and the submenu entry.
        state.m_nIndexMax = 2;
        state.m_nID = c.id;
        // Set only for the submenu case; DoUpdate is then expected to leave the entry enabled.
        state.m_pSubMenu = c.submenuEntry ? popup.GetSubMenu(position) : nullptr;
        AnsweringTarget target;
        target.hasCommandHandler = c.hasCommandHandler;
        if (c.updateEnables >= 0) {
            target.onUpdate = [&](CCmdUI& ui) { ui.Enable(c.updateEnables); };
        }

        state.DoUpdate(&target, c.disableIfNoHandler);

        EXPECT_EQ(target.requests, c.requests);
        EXPECT_EQ(IsGreyed(popup.m_hMenu, position), c.greyed);
        // Destroying the popup also destroys the submenu attached to it.
        popup.DestroyMenu();
    }
}

} // namespace
