#include "ui/options/SensorOptionsDlg.h"

#include "export/NumberText.h"
#include "framework/AfxMessageBox.h"
#include "framework/WindowText.h"
#include "settings/SettingsFields.h"
#include "settings/SettingsValidation.h"
#include "ui/options/SensorOptionsFields.h"
#include "ui/text/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr const char* kNumberCharacters = "0123456789.+-eE";

SettingsValueRef MemberOf(Settings& settings, std::string_view key) {
    const auto fields = SettingsFields();
    return std::ranges::find(fields, key, &SettingsField::key)->locate(settings);
}

std::wstring NumberText(double value) {
    const std::string text = ShortestNumberText(value);
    return std::wstring(text.begin(), text.end());
}

// A decimal number, spaces around it allowed; nothing else.
std::optional<double> ParseNumber(const std::wstring& wide) {
    const std::string text = Utf8FromWide(wide);
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const std::string number = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    if (number.find_first_not_of(kNumberCharacters) != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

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
        firstBadControl = firstBadControl == 0 ? field.control : firstBadControl;
    };
    for (const OptionsField& field : SensorOptionsFields()) {
        const HWND control = GetDlgItem(field.control);
        std::visit(
            [&]<typename T>(T* value) {
                if constexpr (std::is_same_v<T, double>) {
                    if (const auto number = ParseNumber(WindowTextOf(control))) {
                        *value = *number;
                    } else {
                        tell(field, NotANumberText(field));
                    }
                } else if constexpr (std::is_same_v<T, bool>) {
                    *value = ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
                } else {
                    *value = Utf8FromWide(WindowTextOf(control));
                }
            },
            MemberOf(settings, field.key));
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
    m_settings = settings;
    EndDialog(IDOK);
}
