// The window program at the display's scale: run at 96, 144 and 192 pixels per inch by
// dpi-scales.sh (the LogPixels value of a prefix of its own; SORVANE_EXPECTED_DPI says which),
// at 96 with the other shell tests. The dialogs grow with their font, every label fits its
// control in Chinese and in English, the history window's font grows, and the banner is drawn
// in blocks of the scale. The program's manifest declares per-monitor awareness.
#include "LabelFit.h"
#include "ModalHarness.h"
#include "NoLogonTask.h"
#include "WindowPixels.h"
#include "WindowShot.h"

#include "framework/WindowDpi.h"
#include "hw/BusArbiter.h"
#include "paint/BannerPicture.h"
#include "support/RecordingPortSpace.h"
#include "ui/options/OptionsDlg.h"
#include "ui/text/ProgramLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The dialogs' font: 11 points of "宋体".
constexpr int kDialogFontPoints = 11;
constexpr int kPointsPerInch = 72;
// The main dialog's template: the CPU temperature box is 36 by 12 dialog units.
constexpr RECT kCpuTempBoxUnits = {0, 0, 36, 12};
// How far a control's size may stray from the exact scale: fonts come in whole pixels.
constexpr double kScaleTolerance = 0.12;
constexpr double kBannerMatchShare = 0.9;

UINT ExpectedDpi() {
    const char* given = std::getenv("SORVANE_EXPECTED_DPI");
    return given != nullptr ? static_cast<UINT>(std::atoi(given)) : kStandardDpi;
}

std::wstring ShotPath(const std::string& name) {
    const char* folder = std::getenv("SORVANE_SCREENSHOT_DIR");
    if (folder == nullptr) {
        return {};
    }
    const std::string path =
        std::string(folder) + "/" + name + "-" + std::to_string(ExpectedDpi()) + ".bmp";
    return std::wstring(path.begin(), path.end());
}

void Shoot(HWND window, const std::string& name) {
    if (const std::wstring path = ShotPath(name); !path.empty()) {
        ShowWindow(window, SW_SHOWNA); // a modal window shows only once its loop idles
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpFor(200);
        EXPECT_TRUE(SaveWindowShot(window, path));
    }
}

LOGFONTW FontOf(HWND window) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

// The height of a character cell of the dialogs' font at the standard resolution.
int StandardCellHeight() {
    const HDC screen = GetDC(nullptr);
    const HFONT font =
        CreateFontW(-MulDiv(kDialogFontPoints, kStandardDpi, kPointsPerInch), 0, 0, 0, FW_NORMAL,
                    FALSE, FALSE, FALSE, GB2312_CHARSET, 0, 0, 0, 0, L"宋体");
    const HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return metrics.tmHeight;
}

class DpiScaleTest : public testing::TestWithParam<UiLanguage> {
protected:
    void SetUp() override { UseProgramLanguage(GetParam()); }
    void TearDown() override { UseProgramLanguage(UiLanguage::Chinese); }

    std::string Named(const std::string& window) const {
        return window + (GetParam() == UiLanguage::English ? "-en" : "-zh");
    }

    RecordingPortSpace port;
    UnsharedBus bus;
};

TEST_P(DpiScaleTest, TheMainWindowGrowsWithTheScaleAndItsLabelsFit) {
    const UINT dpi = ExpectedDpi();
    ScriptedDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        EXPECT_EQ(WindowDpi(d.m_hWnd), dpi);
        EXPECT_EQ(FontOf(d.m_hWnd).lfHeight, -MulDiv(kDialogFontPoints, dpi, kPointsPerInch));
        // The box's height against its height at the standard resolution, from the font's cell.
        RECT box{};
        GetWindowRect(d.GetDlgItem(IDC_CPU_TEMP), &box);
        const double standard = kCpuTempBoxUnits.bottom * StandardCellHeight() / 8.0;
        const double scale = static_cast<double>(dpi) / kStandardDpi;
        EXPECT_NEAR((box.bottom - box.top) / standard, scale, scale * kScaleTolerance);
        RECT mapped = kCpuTempBoxUnits;
        MapDialogRect(d.m_hWnd, &mapped);
        EXPECT_EQ(box.right - box.left, mapped.right);
        EXPECT_EQ(LabelsThatDoNotFit(d.m_hWnd), std::vector<std::wstring>());
        Shoot(d.m_hWnd, Named("main"));

        d.SendMessage(WM_COMMAND, ID_FILE_HISTORY);
        ASSERT_NE(d.HistoryWindow(), nullptr);
        const HWND history = d.HistoryWindow()->m_hWnd;
        EXPECT_EQ(FontOf(history).lfHeight, -MulDiv(kDialogFontPoints, dpi, kPointsPerInch))
            << "the plots draw their text in the window's font";
        EXPECT_EQ(LabelsThatDoNotFit(history), std::vector<std::wstring>());
        Shoot(history, Named("history"));
    });
}

TEST_P(DpiScaleTest, TheOptionsWindowsLabelsFit) {
    NoLogonTask noTask;
    ScriptHost<COptionsDlg> options(Settings{}, nullptr, noTask);
    options.Run([&] {
        EXPECT_EQ(LabelsThatDoNotFit(options.m_hWnd), std::vector<std::wstring>());
        Shoot(options.m_hWnd, Named("options"));
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, DpiScaleTest,
                         testing::Values(UiLanguage::Chinese, UiLanguage::English),
                         [](const auto& info) {
                             return info.param == UiLanguage::English ? "English" : "Chinese";
                         });

// Each pixel of the picture covers a block of the scale's size: the screen shows the picture's
// colour at the top left of nearly every block that lies in the client area.
TEST(BannerScaleTest, TheBannerIsDrawnInBlocksOfTheScale) {
    RecordingPortSpace port;
    UnsharedBus bus;
    ScriptedDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        const UINT dpi = WindowDpi(d.m_hWnd);
        RedrawWindow(d.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        PumpFor(200);
        const RECT client = ClientOnScreen(d.m_hWnd);
        const ScreenPixels screen(client);
        int blocks = 0;
        int matching = 0;
        ForEachBannerPixel(g_dwBannerPixels, kBannerKey, [&](int x, int y, std::uint32_t colour) {
            const int left = client.left + ScaledToDpi(x, dpi);
            const int top = client.top + ScaledToDpi(y, dpi);
            if (left + ScaledToDpi(1, dpi) > client.right ||
                top + ScaledToDpi(1, dpi) > client.bottom) {
                return;
            }
            ++blocks;
            matching += screen.At(left, top) == colour ? 1 : 0;
        });
        ASSERT_GT(blocks, 0) << "some of the banner lies in the client area";
        EXPECT_GE(matching, blocks * kBannerMatchShare) << matching << " of " << blocks;
    });
}

TEST(ProgramManifestTest, TheProgramIsAwareOfEachMonitorsScaleAndAsksForAdministrators) {
    const HMODULE program = LoadLibraryExW(
        SORVANE_PROGRAM_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(program, found)));
    const std::string manifest(bytes, SizeofResource(program, found));
    FreeLibrary(program);
    EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                            "WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>"),
              std::string::npos)
        << manifest;
    // Systems before Windows 10 1607 read only the older element.
    EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/"
                            "WindowsSettings\">true/pm</dpiAware>"),
              std::string::npos);
    EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
}

} // namespace
