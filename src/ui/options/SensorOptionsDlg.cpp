/*
 * Fills and reads the sensors window from the SensorOptionsFields table, in the same way the
 * options window handles its own fields. OnOK reads every field into a copy and runs the full
 * settings validation only if all numbers read. It reports just the errors whose keys belong to
 * this window. Errors on other keys are left for the options window, so they do not keep this one
 * open.
 */
#include "ui/options/SensorOptionsDlg.h"

#include "export/NumberText.h"
#include "framework/AfxMessageBox.h"
#include "framework/WindowText.h"
#include "settings/SettingsFields.h"
#include "settings/SettingsValidation.h"
#include "ui/options/FieldText.h"
#include "ui/options/SensorOptionsFields.h"
#include "ui/text/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

CSensorOptionsDlg::CSensorOptionsDlg(const Settings& settings)
    : CDialog(IDD), m_settings(settings) {}

BOOL CSensorOptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const OptionsField& field : SensorOptionsFields()) {
        const HWND control = GetDlgItem(field.control);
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
    return TRUE;
}

void CSensorOptionsDlg::OnOK() {
    Settings settings = m_settings;
    std::string problems;
    int firstBadControl = 0;
    const auto tell = [&](const OptionsField& field, const std::string& problem) {
        problems += (problems.empty() ? "" : "\n") + problem;
        // Only the first problem sets the control that takes focus.
        firstBadControl = firstBadControl == 0 ? field.control : firstBadControl;
    };
    for (const OptionsField& field : SensorOptionsFields()) {
        if (!ReadField(GetDlgItem(field.control), field.key, settings)) {
            tell(field, NotANumberText(field));
        }
    }
    if (problems.empty()) {
        for (const SettingsError& error : Validate(settings)) {
            if (const OptionsField* field = SensorOptionsFieldOf(error.key)) {
                tell(*field, FieldErrorText(*field, error));
            }
        }
    }
    if (!problems.empty()) {
        AfxMessageBox(problems);
        ::SetFocus(GetDlgItem(firstBadControl));
        return;
    }
    // m_settings takes the copy only when no problem was reported, so Cancel or a failed check
    // leaves it as constructed.
    m_settings = settings;
    EndDialog(IDOK);
}
