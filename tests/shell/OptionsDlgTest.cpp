// The options window: every field checked on OK with a message naming the field, the settings
// file saved in one step and the settings applied at once, Cancel changing nothing, and a bad
// file at start told once.
#include "ModalHarness.h"
#include "WindowPixels.h"
#include "WindowScript.h"

#include "hw/BusArbiter.h"
#include "platform/win/CodePageText.h"
#include "settings/SettingsFields.h"
#include "support/RecordingPortSpace.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "ui/options/OptionsDlg.h"
#include "ui/options/OptionsFields.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Sets the text directly; nothing is checked until OK is pressed.
void SetField(HWND options, int control, const wchar_t* text) {
    SetDlgItemTextW(options, control, text);
}

std::wstring Field(HWND options, int control) {
    return WindowTextOf(GetDlgItem(options, control));
}

// The options window's child of `className` whose text is `text`; null if none.
HWND ChildWithText(HWND options, const wchar_t* className, const std::wstring& text) {
    for (HWND child = GetWindow(options, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == className && WindowTextOf(child) == text) {
            return child;
        }
    }
    return nullptr;
}

std::vector<HWND> GroupFrames(HWND options) {
    std::vector<HWND> groups;
    for (HWND child = GetWindow(options, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const auto style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        // Group boxes are buttons with the BS_GROUPBOX type. The other style bits are masked off
        // before comparing.
        if (ClassName(child) == L"Button" && (style & BS_TYPEMASK) == BS_GROUPBOX) {
            groups.push_back(child);
        }
    }
    return groups;
}

// Whether the screen shows a line at `line` against the face colour `inside` it: the line's pixel
// is not the face, the inside one is.
bool LineAgainstFace(const ScreenPixels& screen, POINT line, POINT inside, COLORREF face) {
    // Both tests are needed. A pixel that is not the face colour could belong to another control;
    // requiring the pixel just inside to be the face confirms a line drawn against the face.
    return screen.At(line.x, line.y) != face && screen.At(inside.x, inside.y) == face;
}

void Press(HWND options, int button) {
    SendMessageW(options, WM_COMMAND, button, 0);
}

nlohmann::json ReadJson(const std::filesystem::path& path) {
    std::ifstream file(path);
    return nlohmann::json::parse(file);
}

class OptionsTest : public testing::Test {
protected:
    // Runs the main dialog with the settings file, gives it `commandsBefore`, opens the options
    // window, runs `script` in it and keeps the settings the dialog went on with.
    void RunOptions(WindowScript<COptionsDlg>::Script script,
                    std::vector<UINT> commandsBefore = {}) {
        // In most tests the file does not exist yet, so the dialog starts with default settings.
        ScriptedDialog dlg(port, bus, false, nullptr, file.Values());
        dlg.UseSettingsFile(file, {});
        dlg.Run([&](ScriptedDialog& d) {
            // Commands given before the options window opens, such as opening the history window,
            // so the options window appears over it.
            for (const UINT command : commandsBefore) {
                d.SendMessage(WM_COMMAND, command);
            }
            WindowScript<COptionsDlg> optionsScript(std::move(script));
            // Opening the options window is modal, so this returns only after the script has
            // finished and the window has closed.
            d.SendMessage(WM_COMMAND, ID_FILE_OPTIONS);
            EXPECT_TRUE(optionsScript.ran);
            // Records the settings the session holds once the options window is closed.
            applied = d.Session().CurrentSettings();
        });
    }

    RecordingPortSpace port;
    UnsharedBus bus;
    MessageBoxCloser closer;
    TempFolder folder;
    SettingsFile file{Utf8(folder.Path() / "settings.json")};
    Settings applied;
};

TEST(OptionsFields, EveryKeyOfTheSettingsFileHasOneFieldOfItsOwn) {
    std::vector<int> controls;
    for (const SettingsField& setting : SettingsFields()) {
        SCOPED_TRACE(std::string(setting.key));
        const OptionsField* field = FieldOf(setting.key);
        ASSERT_NE(field, nullptr);
        controls.push_back(field->control);
    }
    std::sort(controls.begin(), controls.end());
    // After sorting, two settings keys that share a control sit next to each other, so
    // adjacent_find finding nothing means each key has a control of its own.
    EXPECT_EQ(std::adjacent_find(controls.begin(), controls.end()), controls.end());
}

struct BadField {
    int control;
    const wchar_t* text;
    std::wstring message;
};

TEST_F(OptionsTest, ABadFieldKeepsTheWindowOpenWithAMessageNamingIt) {
    // The cases cover text that is not a number, a clear value not below its alarm, a low limit
    // not below its high limit, values out of range, and text that is not an integer. For example,
    // 1e300 is a number but is out of range, and 7.5 and -1 are both rejected for days to keep.
    const std::vector<BadField> cases = {
        {IDC_OPT_CPU_TEMP_HIGH, L"七十", L"“CPU温度报警值”必须是一个数。"},
        {IDC_OPT_V12_HIGH, L"12.6V", L"“+12V上限”必须是一个数。"},
        {IDC_OPT_CPU_TEMP_CLEAR, L"70", L"“CPU温度解除值”必须低于报警值。"},
        {IDC_OPT_V12_LOW, L"12.6", L"“+12V下限”必须低于上限。"},
        {IDC_OPT_FAN_MIN_RPM, L"-1", L"“风扇最低转速”必须在0到20000之间。"},
        {IDC_OPT_LOG_INTERVAL, L"0", L"“记录间隔”必须在0.001到86400之间。"},
        {IDC_OPT_GUARD_HOLD, L"1e300", L"“持续时间”必须在0到3600之间。"},
        {IDC_OPT_GUARD_CRITICAL, L"0", L"“临界温度”必须在1到150之间。"},
        {IDC_OPT_LOG_KEEP_DAYS, L"7.5", L"“保留天数”必须是0到3650之间的整数。"},
        {IDC_OPT_LOG_KEEP_DAYS, L"-1", L"“保留天数”必须是0到3650之间的整数。"},
        {IDC_OPT_EXPORT_LISTEN, L"9310",
         L"“监听地址”必须为空，或为“主机:端口”（如 127.0.0.1:9310）。"},
    };
    for (const BadField& c : cases) {
        SCOPED_TRACE(c.control);
        // The closer outlives each run, so boxes from the previous case are cleared first.
        closer.boxes.clear();
        RunOptions([&](HWND options) {
            SetField(options, c.control, c.text);
            Press(options, IDOK);
            // A failed ASSERT returns from the script, not from the loop over cases.
            ASSERT_TRUE(IsWindow(options));
            EXPECT_TRUE(IsWindowVisible(options)) << "still open";
            // Focus goes to the field that was rejected.
            EXPECT_EQ(GetFocus(), GetDlgItem(options, c.control));
            ASSERT_EQ(closer.boxes.size(), 1u);
            EXPECT_EQ(closer.boxes[0].text, c.message);
            // The message box is owned by the options window, not by the main dialog.
            EXPECT_EQ(closer.boxes[0].owner, options);
        });
        // A rejected OK writes no file and leaves the applied settings at their defaults.
        EXPECT_FALSE(std::filesystem::exists(PathOf(file.Path())));
        EXPECT_EQ(applied, Settings{});
    }
}

TEST_F(OptionsTest, TwoBadFieldsAreBothNamedInOneMessage) {
    RunOptions([&](HWND options) {
        SetField(options, IDC_OPT_SYS_TEMP_HIGH, L"");
        SetField(options, IDC_OPT_GUARD_HOLD, L"x");
        Press(options, IDOK);
        ASSERT_EQ(closer.boxes.size(), 1u);
        // The two problems are joined by a newline in one box, and focus goes to the first field
        // named.
        EXPECT_EQ(closer.boxes[0].text,
                  L"“系统温度报警值”必须是一个数。\n“持续时间”必须是一个数。");
        EXPECT_EQ(GetFocus(), GetDlgItem(options, IDC_OPT_SYS_TEMP_HIGH));
    });
}

TEST_F(OptionsTest, OkSavesTheFileAndAppliesTheSettingsAtOnce) {
    const std::filesystem::path logFolder = folder.Path() / L"日志";
    RunOptions([&](HWND options) {
        EXPECT_EQ(Field(options, IDC_OPT_CPU_TEMP_HIGH), L"70") << "the defaults shown";
        EXPECT_EQ(Field(options, IDC_OPT_V12_LOW), L"11.4");
        // The spaces around the number are accepted; it is saved as 75.
        SetField(options, IDC_OPT_CPU_TEMP_HIGH, L" 75 ");
        SetField(options, IDC_OPT_CPU_TEMP_CLEAR, L"68.5");
        SetField(options, IDC_OPT_FAN_MIN_RPM, L"450");
        CheckDlgButton(options, IDC_OPT_GUARD_ENABLED, BST_CHECKED);
        CheckDlgButton(options, IDC_OPT_LOG_ENABLED, BST_CHECKED);
        SetField(options, IDC_OPT_LOG_DIRECTORY, logFolder.wstring().c_str());
        SetField(options, IDC_OPT_LOG_INTERVAL, L"2.5");
        EXPECT_EQ(Field(options, IDC_OPT_LOG_KEEP_DAYS), L"30");
        SetField(options, IDC_OPT_LOG_KEEP_DAYS, L"7");
        Press(options, IDOK);
    });
    EXPECT_TRUE(closer.boxes.empty());

    const nlohmann::json saved = ReadJson(PathOf(file.Path()));
    EXPECT_EQ(saved["alarms"]["cpu_temp"]["high"], 75);
    EXPECT_EQ(saved["alarms"]["cpu_temp"]["clear"], 68.5);
    EXPECT_EQ(saved["alarms"]["fans"]["min_rpm"], 450);
    EXPECT_EQ(saved["guard"]["enabled"], true);
    EXPECT_EQ(saved["log"]["enabled"], true);
    // The directory, with its non-ASCII name, is stored as UTF-8 text and turned back into the
    // same path.
    EXPECT_EQ(PathOf(saved["log"]["directory"].get<std::string>()), logFolder);
    EXPECT_EQ(saved["log"]["interval_seconds"], 2.5);
    EXPECT_EQ(saved["log"]["keep_days"], 7);
    // The listen address is left empty and is saved as an empty string.
    EXPECT_EQ(saved["export"]["listen"], "");

    Settings expected;
    expected.alarms.cpuTemp = {75, 68.5};
    expected.alarms.fanMinRpm = 450;
    expected.guard.enabled = true;
    // The expected directory is the saved string itself, so the comparison does not depend on how
    // the path is converted.
    expected.log = {true, saved["log"]["directory"].get<std::string>(), 2.5, 7};
    EXPECT_EQ(applied, expected);
    // The settings the program applied and the file's values are the same.
    EXPECT_EQ(file.Values(), expected);
}

// The file edited by hand while the window is open: the save keeps that edit, and the program
// goes on with what the file now holds, not only with what the window showed.
TEST_F(OptionsTest, OkAppliesTheFileAsSavedWithEditsMadeWhileTheWindowWasOpen) {
    // An empty list of errors means the save succeeded.
    ASSERT_TRUE(file.Save(Settings{}).empty());
    RunOptions([&](HWND options) {
        // The temporary stream is flushed and closed at the end of this statement, so the edit is
        // on disk before OK is pressed.
        std::ofstream(PathOf(file.Path()))
            << R"({"alarms": {"system_temp": {"high": 60, "clear": 52}}})";
        SetField(options, IDC_OPT_CPU_TEMP_HIGH, L"75");
        Press(options, IDOK);
    });
    EXPECT_TRUE(closer.boxes.empty());

    Settings expected;
    expected.alarms.cpuTemp.high = 75;
    // The hand edit to the system temperature survives, alongside the window's change to the CPU
    // alarm.
    expected.alarms.systemTemp = {60, 52};
    EXPECT_EQ(applied, expected);
    EXPECT_EQ(file.Values(), expected);
}

// As the screen shows it, opened over the history window: every group's frame drawn against the
// window's face, and labels (the listen address's example among them) and fields carrying their
// text in the window's font.
TEST_F(OptionsTest, TheScreenShowsTheGroupFramesAndTheTexts) {
    RunOptions(
        [&](HWND options) {
            // Repaints the window and all its children at once; the short pump lets any remaining
            // paint messages finish before the screen is captured.
            RedrawWindow(options, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            PumpFor(200);
            RECT window{};
            GetWindowRect(options, &window);
            // The capture is of the screen, so the window must be visible and on top.
            const ScreenPixels screen(window);
            const COLORREF face = GetSysColor(COLOR_3DFACE);

            const std::vector<HWND> groups = GroupFrames(options);
            EXPECT_EQ(groups.size(), 4u);
            for (const HWND group : groups) {
                SCOPED_TRACE(testing::Message() << "group " << Utf8FromWide(WindowTextOf(group)));
                const RECT frame = ClientOnScreen(group);
                // The frame's top runs through its caption, so an eighth of the box height is used
                // as the caption height. For a box 160 pixels tall that is 20, and the left edge
                // is sampled from 24 below the top to 9 above the bottom.
                const int textHeight = (frame.bottom - frame.top) / 8;
                int missing = 0;
                int samples = 0;
                // The bottom edge is sampled 8 pixels in from each side. An etched line may lie at
                // either of the two bottom rows, so either row passes if the pixel 5 rows up is
                // the face colour.
                for (int x = frame.left + 8; x < frame.right - 8; ++x, ++samples) {
                    const bool line =
                        LineAgainstFace(screen, {x, frame.bottom - 1}, {x, frame.bottom - 5},
                                        face) ||
                        LineAgainstFace(screen, {x, frame.bottom - 2}, {x, frame.bottom - 5}, face);
                    missing += line ? 0 : 1;
                }
                // The left edge is checked the same way, at its first or second column against the
                // face colour 4 pixels in.
                for (int y = frame.top + textHeight + 4; y < frame.bottom - 8; ++y, ++samples) {
                    const bool line =
                        LineAgainstFace(screen, {frame.left, y}, {frame.left + 4, y}, face) ||
                        LineAgainstFace(screen, {frame.left + 1, y}, {frame.left + 4, y}, face);
                    missing += line ? 0 : 1;
                }
                // A frame too small to sample would pass with no missing points, so at least one
                // sample is required.
                EXPECT_GT(samples, 0);
                EXPECT_EQ(missing, 0) << "of " << samples << " points of the frame";
            }

            struct Text {
                const wchar_t* className;
                std::wstring text;
            };
            const Text texts[] = {
                {L"Static", L"CPU温度报警  ℃"},
                {L"Static", L"临界温度  ℃"},
                {L"Static", L"监听地址"},
                {L"Static", L"例如 127.0.0.1:9310，留空则不导出"},
                {L"Edit", Field(options, IDC_OPT_GUARD_CRITICAL)},
            };
            for (const Text& text : texts) {
                SCOPED_TRACE(Utf8FromWide(text.text));
                const HWND control = ChildWithText(options, text.className, text.text);
                ASSERT_NE(control, nullptr);
                // The expected amount of ink is measured for the text in the control's own font
                // and compared with the ink found in the control's area on screen.
                const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
                const int expected = TextInk(font, text.text);
                const int shown = InkIn(screen, ClientOnScreen(control));
                ASSERT_GT(expected, 0);
                // A quarter of the expected amount is allowed either way; with 400 expected,
                // anything from 300 to 500 passes.
                EXPECT_NEAR(shown, expected, expected / 4);
            }
        },
        {ID_FILE_HISTORY});
}

// A cancelled window writes no file and leaves the applied settings at their defaults, whatever
// was entered.
TEST_F(OptionsTest, CancelWritesNothingAndChangesNothing) {
    RunOptions([&](HWND options) {
        SetField(options, IDC_OPT_CPU_TEMP_HIGH, L"90");
        CheckDlgButton(options, IDC_OPT_GUARD_ENABLED, BST_CHECKED);
        Press(options, IDCANCEL);
    });
    EXPECT_TRUE(closer.boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(PathOf(file.Path())));
    EXPECT_EQ(applied, Settings{});
}

TEST_F(OptionsTest, ABadFileAtStartIsToldOnceAndTheOptionsShowTheDefaultsForIt) {
    {
        // The stream closes at the end of the block, so the file is complete before Load reads it.
        std::ofstream bad(PathOf(file.Path()));
        // Two bad values: text where a number is expected, and a negative interval.
        bad << R"({"alarms": {"cpu_temp": {"high": "hot"}}, "log": {"interval_seconds": -1}})";
    }
    std::vector<SettingsError> errors = file.Load();
    ASSERT_EQ(errors.size(), 2u);
    ScriptedDialog dlg(port, bus, false, nullptr, file.Values());
    // The load errors are handed to the dialog, which reports them after it starts.
    dlg.UseSettingsFile(file, errors);
    dlg.Run([&](ScriptedDialog& d) {
        // Waits for the first box, then dispatches for a short while longer so that a second box
        // would also be caught.
        ASSERT_TRUE(PumpUntil([&] { return !closer.boxes.empty(); }, 5000));
        PumpFor(100);
        ASSERT_EQ(closer.boxes.size(), 1u) << "one message for the whole file";
        const std::wstring& text = closer.boxes[0].text;
        // The one message names the file's path and both bad keys.
        EXPECT_NE(text.find(PathOf(file.Path()).wstring()), std::wstring::npos) << text;
        EXPECT_NE(text.find(L"alarms.cpu_temp.high"), std::wstring::npos) << text;
        EXPECT_NE(text.find(L"log.interval_seconds"), std::wstring::npos) << text;

        WindowScript<COptionsDlg> optionsScript([](HWND options) {
            // The two bad values are shown as their defaults.
            EXPECT_EQ(Field(options, IDC_OPT_CPU_TEMP_HIGH), L"70");
            EXPECT_EQ(Field(options, IDC_OPT_LOG_INTERVAL), L"1");
        });
        d.SendMessage(WM_COMMAND, ID_FILE_OPTIONS);
        EXPECT_TRUE(optionsScript.ran);
    });
    // Still one box after the options window was opened and closed, so the errors were not
    // reported again.
    EXPECT_EQ(closer.boxes.size(), 1u);
}

} // namespace
