#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The language the program's texts are shown in. The resources and the program's own texts are
// written in one language (GBK); a translator, once set, gives each whole text in another, or
// nothing for a text it does not know, which then stays as written.
using TextTranslator = const char* (*)(std::string_view text);

void SetTextTranslator(TextTranslator translator);
// `text` as shown: its translation, or itself.
std::string ShownText(std::string_view text);
// The caption and every child's text of `window`, and its menu bar, as shown. Does nothing
// while no translator is set.
void ShowWindowTexts(HWND window);
// Every item of `menu` and of its popups, as shown.
void ShowMenuTexts(HMENU menu);
