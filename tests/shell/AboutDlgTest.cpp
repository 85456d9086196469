#include "ScriptHostDialog.h"

#include "ui/AboutDlg.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr UINT kLookPeriodMs = 20;

const std::wstring kCaption = L"主板监控软件说明";
const std::vector<std::wstring> kTexts = {
    L"主板监控软件沃岑版",
    L"    鉴于在主板BIOS中调节CPU电压等很不方便，而且也不直观，为方便人民群众对夏季的到来能更方便地"
    L"对主板、CPU、内存等设备进行散热，特别制作本软件。本软件所得之温度监控、电压监控等数据来自主板"
    L"，如果无法正确显示，可能是本软件不适合您的主板使用，请联系主板厂商。调节主板参数有危险，请在"
    L"使"
    L"用前谨慎行事。本软件及沃岑论坛不对因您的操作而引起的一切故障负责。",
    L"     沃岑论坛                         quen1986特别制作",
};

// What the open about box showed, seen from inside its modal loop.
struct AboutBoxView {
    HWND owner = nullptr;
    bool ownerEnabled = true;
    std::wstring caption;
    std::vector<std::wstring> classes;
    std::vector<std::wstring> texts;
    bool iconLoaded = false;
    bool iconRightOfClientArea = false;
};

std::optional<AboutBoxView> g_view;

std::wstring TextOf(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    return name;
}

AboutBoxView Look(HWND box) {
    AboutBoxView view;
    view.owner = ::GetWindow(box, GW_OWNER);
    view.ownerEnabled = ::IsWindowEnabled(view.owner) != FALSE;
    view.caption = TextOf(box);
    RECT client{};
    ::GetClientRect(box, &client);
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        view.classes.push_back(ClassOf(child));
        if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
            view.texts.push_back(TextOf(child));
            continue;
        }
        view.iconLoaded = ::SendMessageW(child, STM_GETICON, 0, 0) != 0;
        RECT icon{};
        ::GetWindowRect(child, &icon);
        ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&icon), 2);
        view.iconRightOfClientArea = icon.left >= client.right;
    }
    return view;
}

BOOL CALLBACK LookThenCancelWindow(HWND hwnd, LPARAM) {
    if (g_view || dynamic_cast<CAboutDlg*>(CWnd::FromHandlePermanent(hwnd)) == nullptr ||
        !::IsWindowVisible(hwnd)) {
        return TRUE;
    }
    g_view = Look(hwnd);
    ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    return FALSE;
}

// Records the first about box of this thread, then cancels it.
void CALLBACK LookThenCancel(HWND, UINT, UINT_PTR, DWORD) {
    ::EnumThreadWindows(::GetCurrentThreadId(), &LookThenCancelWindow, 0);
}

TEST(AboutBox, ShowsItsTextsOwnedByTheDisabledMainWindowAndEndsOnCancel) {
    g_view.reset();
    ScriptHostDialog mainWindow;
    HWND mainHwnd = nullptr;
    mainWindow.Run([&] {
        mainHwnd = mainWindow.m_hWnd;
        const UINT_PTR looker = ::SetTimer(nullptr, 0, kLookPeriodMs, &LookThenCancel);
        RunAboutBox();
        ::KillTimer(nullptr, looker);
    });

    ASSERT_TRUE(g_view.has_value());
    EXPECT_EQ(g_view->caption, kCaption);
    EXPECT_EQ(g_view->classes, (std::vector<std::wstring>(4, L"Static")));
    EXPECT_EQ(g_view->texts, kTexts);
    EXPECT_TRUE(g_view->iconLoaded);
    EXPECT_TRUE(g_view->iconRightOfClientArea);
    EXPECT_EQ(g_view->owner, mainHwnd);
    EXPECT_FALSE(g_view->ownerEnabled);
}

} // namespace
