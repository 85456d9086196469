/*
 * Shows the interface language in a combo box and saves a changed choice to the settings file's ui
 * section. The language shown first comes from that section when a file is given, and from the
 * running program otherwise. Keep compares the list's choice against it, so only a real change is
 * written.
 */
#include "ui/options/LanguageBox.h"

#include "framework/AfxMessageBox.h"
#include "framework/Gbk.h"
#include "framework/TextLanguage.h"
#include "ui/text/ProgramLanguage.h"
#include "ui/text/Utf8Text.h"

#include <string>

namespace {

struct LanguageItem {
    UiLanguage language;
    const char* name; // in the language itself
};

constexpr LanguageItem kItems[] = {
    {UiLanguage::Chinese, "中文"},
    {UiLanguage::English, "English"},
};

constexpr const char* kShownNextStartText = "界面语言将在程序下次启动时更改。";
constexpr const char* kNotSavedText = "设置无法保存：\n";

} // namespace

LanguageBox::LanguageBox(SettingsFile* file)
    : m_file(file),
      m_language(file != nullptr ? ReadUiLanguage(file->Section(kUiSection)) : ProgramLanguage()) {}

void LanguageBox::Show(HWND list) const {
    for (const LanguageItem& item : kItems) {
        // The wide text from WideFromGbk lives until the end of this full expression, so the list
        // has copied it before the pointer goes stale; the returned index then gets the language
        // as item data.
        const auto index = ::SendMessageW(list, CB_ADDSTRING, 0,
                                          reinterpret_cast<LPARAM>(WideFromGbk(item.name).c_str()));
        ::SendMessageW(list, CB_SETITEMDATA, index, static_cast<LPARAM>(item.language));
        if (item.language == m_language) {
            ::SendMessageW(list, CB_SETCURSEL, index, 0);
        }
    }
}

bool LanguageBox::Keep(HWND list) const {
    const auto index = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
    // With nothing selected, the choice counts as unchanged.
    const auto chosen =
        index == CB_ERR ? m_language
                        : static_cast<UiLanguage>(::SendMessageW(list, CB_GETITEMDATA, index, 0));
    if (chosen == m_language || m_file == nullptr) {
        return true;
    }
    const auto errors =
        m_file->SaveSection(kUiSection, WithUiLanguage(m_file->Section(kUiSection), chosen));
    if (!errors.empty()) {
        // Only the first save error is told.
        AfxMessageBox(ShownText(kNotSavedText) + GbkFromUtf8(errors.front().Message()));
        return false;
    }
    AfxMessageBox(kShownNextStartText, MB_OK | MB_ICONINFORMATION);
    return true;
}
