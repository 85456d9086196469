/*
 * Applies the installed translator to texts: to single strings, to a window's caption and all its
 * descendants' texts, and to every item of a menu tree. ShownText falls back to the original text,
 * while the window and menu walks do nothing until a translator is set. Each text is taken from
 * the platform as UTF-16, turned into GBK for the translator, and written back as UTF-16 only when
 * a translation exists.
 */
#include "framework/TextLanguage.h"

#include "framework/Gbk.h"
#include "framework/WindowText.h"

#include <vector>

namespace {

TextTranslator g_translator = nullptr;

// Sets the text of `window` as shown, where it has a translation.
void ShowText(HWND window) {
    // Reached only through ShowWindowTexts, which has already checked that a translator is set.
    const std::string text = GbkFromWide(WindowTextOf(window));
    if (const char* shown = g_translator(text)) {
        SetWindowTextW(window, WideFromGbk(shown).c_str());
    }
}

BOOL CALLBACK ShowChildText(HWND child, LPARAM) {
    ShowText(child);
    return TRUE;
}

} // namespace

void SetTextTranslator(TextTranslator translator) {
    g_translator = translator;
}

std::string ShownText(std::string_view text) {
    const char* shown = g_translator != nullptr ? g_translator(text) : nullptr;
    return shown != nullptr ? std::string(shown) : std::string(text);
}

void ShowWindowTexts(HWND window) {
    if (g_translator == nullptr) {
        return;
    }
    ShowText(window);
    // EnumChildWindows visits every descendant, not only direct children; returning TRUE from the
    // callback keeps the walk going.
    EnumChildWindows(window, &ShowChildText, 0);
    if (const HMENU menu = GetMenu(window)) {
        ShowMenuTexts(menu);
        // A changed menu bar is redrawn so that the new item texts appear at once.
        DrawMenuBar(window);
    }
}

void ShowMenuTexts(HMENU menu) {
    if (g_translator == nullptr || menu == nullptr) {
        return;
    }
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING | MIIM_FTYPE;
        // Separators, bitmaps and owner-drawn items carry no text to translate, and their submenus
        // are skipped along with them.
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item) ||
            (item.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) != 0) {
            continue;
        }
        // The first call reported the length without the terminator in cch, so one more character
        // is allocated and cch is set to the buffer's size.
        std::vector<wchar_t> text(item.cch + 1);
        item.dwTypeData = text.data();
        item.cch = static_cast<UINT>(text.size());
        item.fMask = MIIM_STRING;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item);
        if (const char* shown = g_translator(GbkFromWide(text.data()))) {
            std::wstring wide = WideFromGbk(shown);
            MENUITEMINFOW change{};
            change.cbSize = sizeof change;
            change.fMask = MIIM_STRING;
            change.dwTypeData = wide.data();
            SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &change);
        }
        // GetSubMenu returns null for an item that opens no popup, and the check at the top makes
        // the recursion stop there.
        ShowMenuTexts(GetSubMenu(menu, i));
    }
}
