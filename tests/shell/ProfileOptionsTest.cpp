// The voltage profiles window, opened from the options window: a profile added there and
// apply-at-start turned on reach the settings file with the options window's OK; a profile list
// that breaks the rules keeps the window open with a message; the window speaks English.
#include "LabelFit.h"
#include "ModalHarness.h"
#include "NoLogonTask.h"
#include "WindowScript.h"

#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "ui/options/OptionsDlg.h"
#include "ui/options/ProfileOptionsDlg.h"
#include "ui/text/ProgramLanguage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A profile's name in the settings (UTF-8); narrow literals here are GBK.
const std::u8string kFastU8 = u8"快";
const std::string kFast(kFastU8.begin(), kFastU8.end());

void Press(HWND window, int button) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
}

// Chooses the item of box `control` that reads `text`, as a click on it does.
void Choose(HWND window, int control, const wchar_t* text) {
    const HWND box = GetDlgItem(window, control);
    const LRESULT item = SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(text));
    ASSERT_NE(item, CB_ERR) << control;
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
}

// Adds a profile named `name` with the values chosen by their texts.
void AddProfile(HWND window, const wchar_t* name, const wchar_t* cpu, const wchar_t* memory,
                const wchar_t* chipset) {
    Press(window, IDC_PROFILE_ADD);
    SetDlgItemTextW(window, IDC_PROFILE_NAME, name);
    Choose(window, IDC_PROFILE_CPU, cpu);
    Choose(window, IDC_PROFILE_MEMORY, memory);
    Choose(window, IDC_PROFILE_CHIPSET, chipset);
}

class ProfileOptionsTest : public testing::Test {
protected:
    // Opens the options window on the file's settings, runs `script` in the profiles window
    // opened from it, then presses the options window's OK.
    void RunProfiles(WindowScript<CProfileOptionsDlg>::Script script) {
        ASSERT_TRUE(file.Load().empty());
        ScriptHost<COptionsDlg> options(file.Values(), &file, noTask);
        options.Run([&] {
            WindowScript<CProfileOptionsDlg> profilesScript(std::move(script));
            Press(options.m_hWnd, IDC_OPT_PROFILES);
            EXPECT_TRUE(profilesScript.ran);
            Press(options.m_hWnd, IDOK);
        });
        saved = options.Values();
    }

    nlohmann::json SavedJson() const {
        std::ifstream in(PathOf(file.Path()));
        return nlohmann::json::parse(in);
    }

    NoLogonTask noTask;
    MessageBoxCloser closer;
    TempFolder folder;
    SettingsFile file{Utf8(folder.Path() / "settings.json")};
    Settings saved;
};

TEST_F(ProfileOptionsTest, AnAddedProfileAndApplyAtStartAreSavedWithTheOptions) {
    RunProfiles([](HWND profiles) {
        AddProfile(profiles, L"quiet", L"默认", L"默认", L"默认");
        AddProfile(profiles, L"快", L"1.465", L"+0.03", L"+0.06");
        CheckDlgButton(profiles, IDC_PROFILE_START_ENABLED, BST_CHECKED);
        Choose(profiles, IDC_PROFILE_START_NAME, L"快");
        SetDlgItemTextW(profiles, IDC_PROFILE_RUN_SECONDS, L"120");
        Press(profiles, IDOK);
    });
    EXPECT_TRUE(closer.boxes.empty());

    const nlohmann::json json = SavedJson();
    const nlohmann::json profiles = {
        {"quiet", {{"cpu", "default"}, {"memory", "default"}, {"chipset", "default"}}},
        {kFast, {{"cpu", "1.465"}, {"memory", "+0.03"}, {"chipset", "+0.06"}}}};
    EXPECT_EQ(json["profiles"], profiles);
    EXPECT_EQ(json["apply_at_start"],
              (nlohmann::json{{"enabled", true}, {"profile", kFast}, {"run_seconds", 120}}));

    const std::vector<VoltageProfile> expected = {{"quiet", "default", "default", "default"},
                                                  {kFast, "1.465", "+0.03", "+0.06"}};
    EXPECT_EQ(saved.profiles, expected);
    EXPECT_EQ(saved.startProfile, (StartProfileSettings{true, kFast, 120}));
    SettingsFile reread(file.Path());
    EXPECT_TRUE(reread.Load().empty());
    EXPECT_EQ(reread.Values().profiles, expected);
}

// Two profiles of one name: OK tells so and the window stays open; Cancel then leaves the
// options' profiles as they were.
TEST_F(ProfileOptionsTest, TwoProfilesOfOneNameKeepTheWindowOpen) {
    bool openAfterOk = false;
    RunProfiles([&](HWND profiles) {
        AddProfile(profiles, L"fast", L"1.465", L"默认", L"默认");
        AddProfile(profiles, L"fast", L"1.540", L"默认", L"默认");
        Press(profiles, IDOK);
        openAfterOk = IsWindowVisible(profiles) != FALSE;
    });
    EXPECT_TRUE(openAfterOk);
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_NE(closer.boxes[0].text.find(L"profiles.fast"), std::wstring::npos);
    EXPECT_TRUE(saved.profiles.empty());
    EXPECT_FALSE(SavedJson().contains("profiles"));
}

TEST(ProfileOptionsEnglish, TheWindowSpeaksEnglishAndItsLabelsFit) {
    UseProgramLanguage(UiLanguage::English);
    Settings settings;
    settings.profiles = {{"fast", "1.465", "+0.03", "default"}};
    ScriptHost<CProfileOptionsDlg> profiles(settings);
    profiles.Run([&] {
        EXPECT_EQ(WindowTextOf(profiles.m_hWnd), L"Voltage profiles");
        EXPECT_EQ(ChineseTexts(profiles.m_hWnd), std::vector<std::wstring>());
        EXPECT_EQ(LabelsThatDoNotFit(profiles.m_hWnd), std::vector<std::wstring>());
        EXPECT_EQ(WindowTextOf(profiles.GetDlgItem(IDC_PROFILE_CHIPSET)), L"Default");
    });
    UseProgramLanguage(UiLanguage::Chinese);
}

} // namespace
