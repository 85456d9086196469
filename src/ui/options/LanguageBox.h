#pragma once

#include "settings/SettingsFile.h"
#include "settings/UiLanguageSetting.h"

#include <windows.h>

// The options window's language list: the language the settings file asks for, each named in
// itself. A changed choice is saved in the file's "ui" section and shown from the next start.
class LanguageBox {
public:
    // `file`: where the choice is kept (none: the language of this run, and nothing is saved).
    explicit LanguageBox(SettingsFile* file);

    void Show(HWND list) const;
    // Saves the choice in `list` when it differs, telling the user when it shows; false (and the
    // reason told) when it cannot be saved.
    bool Keep(HWND list) const;

private:
    SettingsFile* m_file;
    UiLanguage m_language;
};
