/*
 * Opens the about box over a script-hosted main window and checks it from inside its modal loop:
 * its caption, four static children and their texts, a loaded icon placed right of the client
 * area, and an owner that is the disabled main window. The callback given to AboutBoxCloser
 * receives the open box's handle. Look copies what it sees into an AboutBoxView, and the
 * assertions run after the loop has ended.
 */
#include "ModalHarness.h"
#include "ScriptHost.h"

#include "ui/about/AboutDlg.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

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

AboutBoxView Look(HWND box) {
    AboutBoxView view;
    view.owner = ::GetWindow(box, GW_OWNER);
    // Read while the box is still up, because that is when its modal loop is expected to hold the
    // owner disabled.
    view.ownerEnabled = ::IsWindowEnabled(view.owner) != FALSE;
    view.caption = WindowTextOf(box);
    RECT client{};
    ::GetClientRect(box, &client);
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        view.classes.push_back(ClassName(child));
        // SS_TYPEMASK isolates the static's type bits, so only the icon static skips the text
        // list.
        if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
            view.texts.push_back(WindowTextOf(child));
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

TEST(AboutBox, ShowsItsTextsOwnedByTheDisabledMainWindowAndEndsOnCancel) {
    std::optional<AboutBoxView> view;
    ScriptHostDialog mainWindow;
    HWND mainHwnd = nullptr;
    mainWindow.Run([&] {
        mainHwnd = mainWindow.m_hWnd;
        const AboutBoxCloser closer([&](HWND box) {
            // Only the first call is recorded.
            if (!view) {
                view = Look(box);
            }
        });
        RunAboutBox();
    });

    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->caption, kCaption);
    // Four statics: the three texts plus the icon.
    EXPECT_EQ(view->classes, (std::vector<std::wstring>(4, L"Static")));
    EXPECT_EQ(view->texts, kTexts);
    EXPECT_TRUE(view->iconLoaded);
    EXPECT_TRUE(view->iconRightOfClientArea);
    EXPECT_EQ(view->owner, mainHwnd);
    EXPECT_FALSE(view->ownerEnabled);
}

} // namespace
