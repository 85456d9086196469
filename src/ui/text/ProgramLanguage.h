#pragma once

#include "settings/UiLanguageSetting.h"

// Shows the window program's texts in `language` from now on: the dialogs, menus and message
// boxes opened later, and every text passed through ShownText.
void UseProgramLanguage(UiLanguage language);
UiLanguage ProgramLanguage();
