/*
 * Tests TrayIcon against the real notification area and the tray popup menu, using a hidden window
 * as the owner of the icon. The fixture registers its window class once per suite, creates the
 * window before each test, and deletes any icon under it and destroys it afterwards. During menu
 * tracking, OwnerProc records what the owner sees into g_visit and ends the menu at the first
 * idle; a timer ends the menu if no idle ever arrives. TaskbarCreatedTest runs parameter rows
 * through the same fixture, and TrayMenuTest installs the window as the app's main window so
 * ShowTrayMenu has an owner.
 */
#include "ui/main/TrayIcon.h"

#include "ShellProbes.h"
#include "framework/CMenu.h"
#include "framework/CWinApp.h"
#include "framework/CWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compared byte for byte with the record's szTip.
constexpr char kGbkTip[] = "\xF4\xE1\xB4\xA8\xD6\xF7\xB0\xE5\xBC\xE0\xBF\xD8\xC8\xED\xBC\xFE";
constexpr wchar_t kWindowClass[] = L"TrayIconTestWindow";

// What the owner window saw while the tray menu was being tracked.
struct MenuVisit {
    HMENU popup = nullptr;
    // The menu CMenu reports as tracked, read at the first menu idle.
    HMENU tracked = nullptr;
    // Whether the popup handle still named a menu during tracking; after tracking, IsMenu on the
    // same handle must be false.
    bool popupAlive = false;
    std::vector<UINT> itemIds;
    // Screen rectangle of the menu window, whose handle WM_ENTERIDLE passes in lParam.
    RECT menuRect{};
    bool timedOut = false;
};
MenuVisit g_visit;

constexpr UINT_PTR kMenuTimeoutTimer = 1;
constexpr UINT kMenuTimeoutMs = 5000;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITMENUPOPUP:
        g_visit.popup = reinterpret_cast<HMENU>(wParam);
        break;
    case WM_ENTERIDLE:
        // Captures only while no tracked menu has been recorded yet, then ends the menu so that
        // ShowTrayMenu can return.
        if (wParam == MSGF_MENU && g_visit.tracked == nullptr) {
            g_visit.tracked = CMenu::GetTrackedMenu();
            g_visit.popupAlive = IsMenu(g_visit.popup) != FALSE;
            for (int i = 0; i < GetMenuItemCount(g_visit.popup); ++i) {
                g_visit.itemIds.push_back(GetMenuItemID(g_visit.popup, i));
            }
            GetWindowRect(reinterpret_cast<HWND>(lParam), &g_visit.menuRect);
            EndMenu();
        }
        return 0;
    case WM_TIMER:
        // The safety net: if no idle arrives within kMenuTimeoutMs, the menu is ended and timedOut
        // is set, so the test fails instead of hanging.
        if (wParam == kMenuTimeoutTimer) {
            g_visit.timedOut = true;
            EndMenu();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A hidden top-level window of its own for each test; its icons go with it.
class TrayIconTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &OwnerProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassW(&windowClass);
    }

    void SetUp() override {
        window = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override {
        // Removes any icon left under this window before the window itself goes.
        NotifyShell(window, NIM_DELETE);
        DestroyWindow(window);
    }

    HWND window = nullptr;
};

TEST_F(TrayIconTest, AddRegistersTheFirstFormRecordWithTheGbkTip) {
    TrayIcon icon;
    ASSERT_TRUE(icon.Add(window));

    const NOTIFYICONDATAA& record = icon.Record();
#ifdef _WIN64
    EXPECT_EQ(record.cbSize, 104u);
#else
    EXPECT_EQ(record.cbSize, 88u);
#endif
    EXPECT_EQ(record.hWnd, window);
    EXPECT_EQ(record.uID, 128u);
    EXPECT_EQ(record.uFlags, 7u);
    EXPECT_EQ(record.uCallbackMessage, 0x401u);
    EXPECT_EQ(std::string(record.szTip), std::string(kGbkTip));
    EXPECT_TRUE(icon.IsAdded());
    EXPECT_TRUE(IconPresent(window));
}

TEST_F(TrayIconTest, AddUsesAndDestroysAnIconCopyOfItsOwn) {
    const HICON shared = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    TrayIcon icon;
    icon.Add(window);

    const HICON copy = icon.Record().hIcon;
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shared);
    ICONINFO info{};
    EXPECT_FALSE(GetIconInfo(copy, &info));
    ASSERT_TRUE(GetIconInfo(shared, &info));
    // The bitmaps GetIconInfo returns belong to the caller, so they are deleted here.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

TEST_F(TrayIconTest, RemoveDeletesOnlyAnIconItAdded) {
    TrayIcon neverAdded;
    // Remove on an icon that was never added must change nothing.
    neverAdded.Remove();
    EXPECT_FALSE(neverAdded.IsAdded());

    TrayIcon icon;
    icon.Add(window);
    icon.Remove();
    EXPECT_FALSE(icon.IsAdded());
    EXPECT_FALSE(IconPresent(window));

    // Someone else's icon under the same window and id outlives a second Remove.
    ASSERT_TRUE(NotifyShell(window, NIM_ADD));
    icon.Remove();
    EXPECT_TRUE(IconPresent(window));
}

// One row: whether to add and then remove the icon, whether the message is the registered
// TaskbarCreated one, and whether OnTaskbarCreated should claim it and the icon should be back.
struct TaskbarCreatedCase {
    const char* name;
    bool add;
    bool removeAgain;
    bool announceTaskbar;
    bool expectHandled;
    bool expectIcon;
};

class TaskbarCreatedTest : public TrayIconTest,
                           public testing::WithParamInterface<TaskbarCreatedCase> {};

TEST_P(TaskbarCreatedTest, ReaddsOnlyAnIconThatIsWanted) {
    const TaskbarCreatedCase& c = GetParam();
    TrayIcon icon;
    if (c.add) {
        icon.Add(window);
    }
    if (c.removeAgain) {
        icon.Remove();
    }
    NotifyShell(window, NIM_DELETE); // the restarted shell has lost every icon

    // Any other message, here WM_TRAY_NOTIFY, must go unhandled and must not bring the icon back.
    const UINT message =
        c.announceTaskbar ? RegisterWindowMessageW(L"TaskbarCreated") : WM_TRAY_NOTIFY;
    EXPECT_EQ(icon.OnTaskbarCreated(message), c.expectHandled);
    EXPECT_EQ(IconPresent(window), c.expectIcon);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TaskbarCreatedTest,
    testing::Values(TaskbarCreatedCase{"AfterAdd", true, false, true, true, true},
                    TaskbarCreatedCase{"NeverAdded", false, false, true, true, false},
                    TaskbarCreatedCase{"AfterRemove", true, true, true, true, false},
                    TaskbarCreatedCase{"OtherMessage", true, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The tray menu's owner is the main window; here the test window stands in for the dialog.
class TrayMenuTest : public TrayIconTest {
protected:
    void SetUp() override {
        TrayIconTest::SetUp();
        mainWnd.m_hWnd = window;
        // Cleared again in TearDown before the window is destroyed, so no pointer to mainWnd
        // outlives the test.
        AfxGetApp()->m_pMainWnd = &mainWnd;
    }
    void TearDown() override {
        AfxGetApp()->m_pMainWnd = nullptr;
        TrayIconTest::TearDown();
    }

    // Moves the cursor, arms the timeout and shows the menu; OwnerProc ends the tracking at the
    // first idle, after which the timer is killed and the snapshot is returned.
    MenuVisit ShowAt(POINT cursor) {
        g_visit = {};
        SetCursorPos(cursor.x, cursor.y);
        SetTimer(window, kMenuTimeoutTimer, kMenuTimeoutMs, nullptr);
        ShowTrayMenu();
        KillTimer(window, kMenuTimeoutTimer);
        return g_visit;
    }

    CWnd mainWnd;
};

TEST_F(TrayMenuTest, TracksAFreshTrayPopupAtTheCursorAndDestroysIt) {
    // Zeros mark separators, whose ids read as 0.
    const std::vector<UINT> trayItems{ID_TRAY_TITLE,   0, ID_TRAY_SHOW,
                                      ID_TRAY_HISTORY, 0, ID_TRAY_EXIT};
    // Two different positions show that the placement follows the cursor rather than a fixed
    // point.
    for (const POINT cursor : {POINT{120, 90}, POINT{200, 150}}) {
        SCOPED_TRACE(testing::Message() << "cursor " << cursor.x << "," << cursor.y);
        const MenuVisit visit = ShowAt(cursor);
        POINT actual{};
        // Reads back the position actually set, so the comparison does not depend on where the
        // cursor could be placed.
        GetCursorPos(&actual);

        ASSERT_FALSE(visit.timedOut);
        ASSERT_NE(visit.popup, nullptr);
        EXPECT_EQ(visit.tracked, visit.popup);
        EXPECT_TRUE(visit.popupAlive);
        EXPECT_EQ(visit.itemIds, trayItems);
        EXPECT_EQ(visit.menuRect.left, actual.x);
        EXPECT_EQ(visit.menuRect.top, actual.y);
        // Once ShowTrayMenu returns, the popup is destroyed and no menu is reported as tracked.
        EXPECT_FALSE(IsMenu(visit.popup));
        EXPECT_EQ(CMenu::GetTrackedMenu(), nullptr);
    }
}

} // namespace
