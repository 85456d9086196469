/*
 * Edits a working copy of the voltage profiles and the start choice. The list picks which profile
 * the name field and the three rail boxes show, and every edit goes straight back into that
 * profile through TakeFields. m_shown names the profile in the fields, with m_profiles.size()
 * meaning none. ShowProfile raises m_showing while it fills the controls, so the change
 * notifications this causes are not taken as edits. OnOK checks the result with the profile rules
 * and only then replaces m_settings.
 */
#include "ui/options/ProfileOptionsDlg.h"

#include "framework/AfxMessageBox.h"
#include "framework/Gbk.h"
#include "framework/MessageMapEntries.h"
#include "framework/TextLanguage.h"
#include "framework/WindowText.h"
#include "platform/win/CodePageText.h"
#include "settings/VoltageProfileSettings.h"
#include "ui/options/FieldText.h"
#include "ui/text/Utf8Text.h"
#include "voltage/VoltageCommand.h"

#include <algorithm>
#include <array>

namespace {

constexpr const char* kDefaultValueText = "默认";
constexpr const char* kNewProfileName = "新配置";
constexpr const char* kProblemsText = "配置有误：\n";
constexpr const char* kRunTimeNotANumberText = "“运行满此时长即视为正常”必须是一个数。";

// Must stay in the order of g_voltageRails and of RailValues, since the same index picks a rail,
// its box and the profile's member.
constexpr std::array<int, 3> kRailBoxes = {IDC_PROFILE_CPU, IDC_PROFILE_MEMORY,
                                           IDC_PROFILE_CHIPSET};
// The controls that are enabled only while a profile is shown.
constexpr int kProfileFields[] = {IDC_PROFILE_NAME, IDC_PROFILE_CPU, IDC_PROFILE_MEMORY,
                                  IDC_PROFILE_CHIPSET, IDC_PROFILE_REMOVE};

// A profile's rail values in the order of the rails.
std::array<std::string*, 3> RailValues(VoltageProfile& profile) {
    return {&profile.cpu, &profile.memory, &profile.chipset};
}

std::string Utf8FromShown(const char* text) {
    return Utf8FromWide(WideFromGbk(ShownText(text)));
}

// Fills a rail's box with the values the board accepts, each item holding its command's index.
void FillRailBox(HWND box, VoltageCommand::Rail rail) {
    // Each item's data is the command's index in g_voltageCommands, so the box's item order does
    // not matter when reading back. The default value shows a local word; other values are widened
    // char by char.
    for (std::size_t i = 0; i < g_voltageCommands.size(); ++i) {
        const VoltageCommand& command = g_voltageCommands[i];
        if (command.rail() != rail) {
            continue;
        }
        const std::wstring text = command.value == kDefaultVoltageValue
                                      ? WideFromGbk(ShownText(kDefaultValueText))
                                      : std::wstring(command.value.begin(), command.value.end());
        const LRESULT item =
            ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        ::SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(i));
    }
}

// The last item whose command matches `value` is chosen; if none matches, -1 clears the selection.
void SelectRailValue(HWND box, const std::string& value) {
    const auto count = static_cast<int>(::SendMessageW(box, CB_GETCOUNT, 0, 0));
    int selected = -1;
    for (int item = 0; item < count; ++item) {
        const auto command = static_cast<std::size_t>(::SendMessageW(box, CB_GETITEMDATA, item, 0));
        if (g_voltageCommands.at(command).value == value) {
            selected = item;
        }
    }
    ::SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Nothing chosen reads as an empty value.
std::string RailValueOf(HWND box) {
    const LRESULT item = ::SendMessageW(box, CB_GETCURSEL, 0, 0);
    if (item == CB_ERR) {
        return {};
    }
    const auto command = static_cast<std::size_t>(::SendMessageW(box, CB_GETITEMDATA, item, 0));
    return std::string(g_voltageCommands.at(command).value);
}

bool IsRailBox(UINT control) {
    return std::ranges::find(kRailBoxes, static_cast<int>(control)) != kRailBoxes.end();
}

// `base`, or with the first number from 2 that no profile's name has yet.
std::string UnusedName(const std::vector<VoltageProfile>& profiles, const std::string& base) {
    // For example, with profiles named base and base2, the loop tries base, then base2, and
    // returns base3; the number is appended with no separator.
    std::string name = base;
    for (int number = 2; std::ranges::find(profiles, name, &VoltageProfile::name) != profiles.end();
         ++number) {
        name = base + std::to_string(number);
    }
    return name;
}

} // namespace

CProfileOptionsDlg::CProfileOptionsDlg(const Settings& settings)
    : CDialog(IDD), m_settings(settings), m_profiles(settings.profiles),
      m_start(settings.startProfile) {}

const MessageMap* CProfileOptionsDlg::GetMessageMap() const {
    static constexpr MessageMapEntry entries[] = {
        CommandEntry<IDC_PROFILE_ADD, &CProfileOptionsDlg::OnAdd>(),
        CommandEntry<IDC_PROFILE_REMOVE, &CProfileOptionsDlg::OnRemove>(),
    };
    static const MessageMap map{CDialog::GetThisMessageMap(), entries};
    return &map;
}

// The rail boxes are filled before ShowProfile so that it can select values in them. With no
// profiles, ShowProfile(0) clamps to size 0, shows none and disables the fields.
BOOL CProfileOptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (std::size_t i = 0; i < g_voltageRails.size(); ++i) {
        FillRailBox(GetDlgItem(kRailBoxes[i]), g_voltageRails[i].rail);
    }
    ::CheckDlgButton(m_hWnd, IDC_PROFILE_START_ENABLED,
                     m_start.enabled ? BST_CHECKED : BST_UNCHECKED);
    ::SetDlgItemTextW(m_hWnd, IDC_PROFILE_RUN_SECONDS, NumberText(m_start.runSeconds).c_str());
    m_shown = 0;
    ListNames();
    ShowProfile(0);
    return TRUE;
}

BOOL CProfileOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT control = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // No selection maps to none shown.
    if (control == IDC_PROFILE_LIST && code == LBN_SELCHANGE) {
        const LRESULT item = ::SendDlgItemMessageW(m_hWnd, IDC_PROFILE_LIST, LB_GETCURSEL, 0, 0);
        ShowProfile(item == LB_ERR ? m_profiles.size() : static_cast<std::size_t>(item));
        return TRUE;
    }
    const bool edited = (control == IDC_PROFILE_NAME && code == EN_CHANGE) ||
                        (IsRailBox(control) && code == CBN_SELCHANGE);
    if (edited) {
        // Notifications raised while ShowProfile fills the fields are skipped, or half-filled
        // fields would overwrite the profile being shown. A name edit relists the names so the
        // list and the start box follow it.
        if (!m_showing) {
            TakeFields();
            if (control == IDC_PROFILE_NAME) {
                ListNames();
            }
        }
        return TRUE;
    }
    if (control == IDC_PROFILE_START_NAME && code == CBN_SELCHANGE) {
        const LRESULT item =
            ::SendDlgItemMessageW(m_hWnd, IDC_PROFILE_START_NAME, CB_GETCURSEL, 0, 0);
        // The start box lists profiles in m_profiles order, as ListNames adds them, so its item
        // index is a profile index.
        if (item != CB_ERR && static_cast<std::size_t>(item) < m_profiles.size()) {
            m_start.profile = m_profiles[static_cast<std::size_t>(item)].name;
        }
        return TRUE;
    }
    // Everything else, including OK, Cancel, Add and Remove, goes to CDialog::OnCommand.
    return CDialog::OnCommand(wParam, lParam);
}

void CProfileOptionsDlg::ShowProfile(std::size_t index) {
    m_shown = std::min(index, m_profiles.size());
    m_showing = true;
    VoltageProfile empty;
    // With no profile shown, a local empty profile clears the fields.
    VoltageProfile& shown = m_shown < m_profiles.size() ? m_profiles[m_shown] : empty;
    ::SetDlgItemTextW(m_hWnd, IDC_PROFILE_NAME, WideFromUtf8(shown.name).c_str());
    const auto values = RailValues(shown);
    for (std::size_t i = 0; i < kRailBoxes.size(); ++i) {
        SelectRailValue(GetDlgItem(kRailBoxes[i]), *values[i]);
    }
    ::SendDlgItemMessageW(m_hWnd, IDC_PROFILE_LIST, LB_SETCURSEL,
                          m_shown < m_profiles.size() ? m_shown : static_cast<WPARAM>(-1), 0);
    m_showing = false;
    EnableFields();
}

void CProfileOptionsDlg::TakeFields() {
    if (m_shown >= m_profiles.size()) {
        return;
    }
    VoltageProfile& profile = m_profiles[m_shown];
    const std::string name = Utf8FromWide(WindowTextOf(GetDlgItem(IDC_PROFILE_NAME)));
    // An empty start choice is never tied to a profile whose name is empty.
    if (!m_start.profile.empty() && m_start.profile == profile.name) {
        m_start.profile = name; // the start's choice follows a renamed profile
    }
    profile.name = name;
    const auto values = RailValues(profile);
    for (std::size_t i = 0; i < kRailBoxes.size(); ++i) {
        *values[i] = RailValueOf(GetDlgItem(kRailBoxes[i]));
    }
}

void CProfileOptionsDlg::ListNames() {
    const HWND list = GetDlgItem(IDC_PROFILE_LIST);
    const HWND start = GetDlgItem(IDC_PROFILE_START_NAME);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    ::SendMessageW(start, CB_RESETCONTENT, 0, 0);
    // The first profile whose name matches the start choice is selected. If none matches, the
    // start box is left empty, while m_start.profile keeps its name.
    int startItem = -1;
    for (const VoltageProfile& profile : m_profiles) {
        const std::wstring name = WideFromUtf8(profile.name);
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        const auto item = static_cast<int>(
            ::SendMessageW(start, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
        startItem = startItem < 0 && profile.name == m_start.profile ? item : startItem;
    }
    ::SendMessageW(start, CB_SETCURSEL, static_cast<WPARAM>(startItem), 0);
    ::SendMessageW(list, LB_SETCURSEL,
                   m_shown < m_profiles.size() ? m_shown : static_cast<WPARAM>(-1), 0);
}

void CProfileOptionsDlg::EnableFields() {
    const bool shown = m_shown < m_profiles.size();
    for (const int control : kProfileFields) {
        ::EnableWindow(GetDlgItem(control), shown ? TRUE : FALSE);
    }
}

void CProfileOptionsDlg::OnAdd() {
    const std::string value(kDefaultVoltageValue);
    m_profiles.push_back(
        {UnusedName(m_profiles, Utf8FromShown(kNewProfileName)), value, value, value});
    // ListNames comes first so the list holds the new item that ShowProfile selects; the name's
    // text is then selected so typing replaces it.
    m_shown = m_profiles.size() - 1;
    ListNames();
    ShowProfile(m_shown);
    const HWND name = GetDlgItem(IDC_PROFILE_NAME);
    ::SetFocus(name);
    ::SendMessageW(name, EM_SETSEL, 0, -1);
}

void CProfileOptionsDlg::OnRemove() {
    if (m_shown >= m_profiles.size()) {
        return;
    }
    m_profiles.erase(m_profiles.begin() + static_cast<std::ptrdiff_t>(m_shown));
    // The shown index stays where it was, or moves to the new last profile. Removing the last of
    // three moves it from 2 to 1; removing the only one leaves 0, which equals the size and means
    // none.
    m_shown = std::min(m_shown, m_profiles.empty() ? 0 : m_profiles.size() - 1);
    ListNames();
    ShowProfile(m_shown);
}

void CProfileOptionsDlg::OnOK() {
    // The latest fields are taken first. A run time that is not a number keeps the window open
    // with focus on it, before any rule is checked.
    TakeFields();
    m_start.enabled = ::IsDlgButtonChecked(m_hWnd, IDC_PROFILE_START_ENABLED) == BST_CHECKED;
    const auto runSeconds = ParseNumber(WindowTextOf(GetDlgItem(IDC_PROFILE_RUN_SECONDS)));
    if (!runSeconds) {
        AfxMessageBox(ShownText(kRunTimeNotANumberText));
        ::SetFocus(GetDlgItem(IDC_PROFILE_RUN_SECONDS));
        return;
    }
    m_start.runSeconds = *runSeconds;
    Settings settings = m_settings;
    settings.profiles = m_profiles;
    settings.startProfile = m_start;
    // The rules are checked on a copy of the options' settings carrying this window's profiles.
    // Each error is listed as key and reason, and m_settings changes only when there are none.
    if (const std::vector<SettingsError> errors = ValidateVoltageProfiles(settings);
        !errors.empty()) {
        std::string problems = ShownText(kProblemsText);
        for (const SettingsError& error : errors) {
            problems += GbkFromUtf8(error.key + ": " + error.reason) + "\n";
        }
        AfxMessageBox(problems);
        return;
    }
    m_settings = std::move(settings);
    EndDialog(IDOK);
}
