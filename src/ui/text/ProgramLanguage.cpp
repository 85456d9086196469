/*
 * Keeps the chosen language in a file-level variable and installs the English translator only for
 * English; Chinese installs none.
 */
#include "ui/text/ProgramLanguage.h"

#include "framework/TextLanguage.h"
#include "ui/text/EnglishTexts.h"

namespace {

UiLanguage g_language = UiLanguage::Chinese;

} // namespace

void UseProgramLanguage(UiLanguage language) {
    g_language = language;
    SetTextTranslator(language == UiLanguage::English ? &EnglishText : nullptr);
}

UiLanguage ProgramLanguage() {
    return g_language;
}
