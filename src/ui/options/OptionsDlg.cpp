/*
 * Runs the options window: OnInitDialog copies each value named by the OptionsFields table into
 * its control, the browse buttons fill the folder fields, and the sensors, notifications and
 * profiles buttons open their own windows and merge what they return into m_settings at once. OnOK
 * reads every field on top of m_settings and checks the result. It then saves through the settings
 * file, and only after that closes the window. Until OK succeeds, m_settings is the window's
 * working copy; afterwards it is what the file holds.
 */
#include "ui/options/OptionsDlg.h"

#include "export/NumberText.h"
#include "framework/AfxMessageBox.h"
#include "framework/Gbk.h"
#include "framework/MessageMapEntries.h"
#include "framework/TextLanguage.h"
#include "framework/WindowText.h"
#include "settings/SettingsFields.h"
#include "settings/SettingsValidation.h"
#include "ui/options/FieldText.h"
#include "ui/options/NotifyOptionsDlg.h"
#include "ui/options/OptionsFields.h"
#include "ui/options/ProfileOptionsDlg.h"
#include "ui/options/SensorOptionsDlg.h"
#include "ui/text/Utf8Text.h"

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr const char* kNoLogFolderText = "“日志文件夹”在记录读数时不能为空。";
constexpr const char* kNotSavedText = "设置无法保存：\n";
constexpr const char* kLogFolderTitle = "选择CSV日志的文件夹";
constexpr const char* kTextfileFolderTitle = "选择导出文本文件的文件夹";

// Asks for a folder with the shell's picker. The result is empty when the user cancels or when the
// chosen item has no file-system path. The item list the picker returns is freed in both cases,
// after its path has been copied into the MAX_PATH buffer.
std::optional<std::wstring> BrowseForFolder(HWND owner, const char* title) {
    const std::wstring wideTitle = WideFromGbk(ShownText(title));
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.lpszTitle = wideTitle.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    const PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (chosen == nullptr) {
        return std::nullopt;
    }
    wchar_t path[MAX_PATH] = {};
    const bool found = SHGetPathFromIDListW(chosen, path) != FALSE;
    CoTaskMemFree(chosen);
    return found ? std::optional<std::wstring>(path) : std::nullopt;
}

} // namespace

COptionsDlg::COptionsDlg(const Settings& settings, SettingsFile* file, LogonTaskStore& logonTask)
    : CDialog(IDD), m_settings(settings), m_file(file), m_logonBox(logonTask), m_languageBox(file) {
}

// Clicks on the six listed controls go to their handlers; the map chains to CDialog's, which
// receives everything else.
const MessageMap* COptionsDlg::GetMessageMap() const {
    static constexpr MessageMapEntry entries[] = {
        CommandEntry<IDC_OPT_LOG_BROWSE, &COptionsDlg::OnBrowseLog>(),
        CommandEntry<IDC_OPT_TEXTFILE_BROWSE, &COptionsDlg::OnBrowseTextfile>(),
        CommandEntry<IDC_OPT_START_AT_LOGON, &COptionsDlg::OnStartAtLogon>(),
        CommandEntry<IDC_OPT_SENSORS, &COptionsDlg::OnSensors>(),
        CommandEntry<IDC_OPT_NOTIFY, &COptionsDlg::OnNotify>(),
        CommandEntry<IDC_OPT_PROFILES, &COptionsDlg::OnProfiles>(),
    };
    static const MessageMap map{CDialog::GetThisMessageMap(), entries};
    return &map;
}

BOOL COptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const OptionsField& field : OptionsFields()) {
        const HWND control = GetDlgItem(field.control);
        // MemberOf yields a pointer to the settings member that the key names. A double is shown
        // through NumberText, a bool sets the check box, and any other type is taken as UTF-8
        // text.
        std::visit(
            [control]<typename T>(T* value) {
                if constexpr (std::is_same_v<T, double>) {
                    ::SetWindowTextW(control, NumberText(*value).c_str());
                } else if constexpr (std::is_same_v<T, bool>) {
                    ::SendMessageW(control, BM_SETCHECK, *value ? BST_CHECKED : BST_UNCHECKED, 0);
                } else {
                    ::SetWindowTextW(control, WideFromUtf8(*value).c_str());
                }
            },
            MemberOf(m_settings, field.key));
    }
    m_logonBox.Show(GetDlgItem(IDC_OPT_START_AT_LOGON));
    m_languageBox.Show(GetDlgItem(IDC_OPT_LANGUAGE));
    return TRUE;
}

// Pass firstBadControl as 0, since only the first problem sets it and focus then goes to the
// earliest bad field in the table's order. If any field fails to read, the rule checks are
// skipped. A message therefore lists either unreadable numbers or rule breaks, never both.
std::string COptionsDlg::ReadFields(Settings& settings, int& firstBadControl) const {
    std::string problems;
    const auto tell = [&](const OptionsField& field, const std::string& problem) {
        problems += (problems.empty() ? "" : "\n") + problem;
        if (firstBadControl == 0) {
            firstBadControl = field.control;
        }
    };
    for (const OptionsField& field : OptionsFields()) {
        if (!ReadField(GetDlgItem(field.control), field.key, settings)) {
            tell(field, NotANumberText(field));
        }
    }
    if (!problems.empty()) {
        return problems; // the rules need every number
    }
    // Each error is mapped back to its field, here or in the sensors window, to get its message
    // and its control.
    for (const SettingsError& error : Validate(settings)) {
        const OptionsField& field = *FieldOf(error.key);
        tell(field, FieldErrorText(field, error));
    }
    if (settings.log.enabled && settings.log.directory.empty()) {
        tell(*FieldOf("log.directory"), ShownText(kNoLogFolderText));
    }
    return problems;
}

// The fields are read into a copy, so a failed check leaves m_settings as it was and keeps the
// window open with focus on the first bad field. The file is saved before the language box is
// kept. If that box refuses, the settings are already saved but the window stays open.
void COptionsDlg::OnOK() {
    Settings settings = m_settings;
    int firstBadControl = 0;
    if (const std::string problems = ReadFields(settings, firstBadControl); !problems.empty()) {
        AfxMessageBox(problems);
        ::SetFocus(GetDlgItem(firstBadControl));
        return;
    }
    if (m_file != nullptr) {
        if (const auto errors = m_file->Save(settings); !errors.empty()) {
            AfxMessageBox(ShownText(kNotSavedText) + GbkFromUtf8(errors.front().Message()));
            return;
        }
    }
    if (!m_languageBox.Keep(GetDlgItem(IDC_OPT_LANGUAGE))) {
        return;
    }
    // The file's values: the user's changes on whatever else it holds now.
    m_settings = m_file != nullptr ? m_file->Values() : settings;
    EndDialog(IDOK);
}

void COptionsDlg::OnBrowseLog() {
    BrowseInto(IDC_OPT_LOG_DIRECTORY, kLogFolderTitle);
}

void COptionsDlg::OnBrowseTextfile() {
    BrowseInto(IDC_OPT_EXPORT_TEXTFILE, kTextfileFolderTitle);
}

void COptionsDlg::OnStartAtLogon() {
    m_logonBox.Click(GetDlgItem(IDC_OPT_START_AT_LOGON));
}

// The sensors window starts from m_settings, which does not yet hold edits typed into this
// window's fields. Only its sensors and alarm holds are taken back, and they reach the file only
// when OK here succeeds.
void COptionsDlg::OnSensors() {
    CSensorOptionsDlg sensors(m_settings);
    if (sensors.DoModal() == IDOK) {
        m_settings.sensors = sensors.Values().sensors;
        m_settings.alarms.hold = sensors.Values().alarms.hold;
    }
}

void COptionsDlg::OnNotify() {
    CNotifyOptionsDlg notify(m_settings.notify, m_notifyTest);
    if (notify.DoModal() == IDOK) {
        m_settings.notify = notify.Values();
    }
}

void COptionsDlg::OnProfiles() {
    CProfileOptionsDlg profiles(m_settings);
    if (profiles.DoModal() == IDOK) {
        m_settings.profiles = profiles.Values().profiles;
        m_settings.startProfile = profiles.Values().startProfile;
    }
}

void COptionsDlg::BrowseInto(int control, const char* title) {
    if (const auto folder = BrowseForFolder(m_hWnd, title)) {
        ::SetDlgItemTextW(m_hWnd, control, folder->c_str());
    }
}
