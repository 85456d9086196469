/*
 * Measures the labels of a dialog's child controls with each control's own font and reports those
 * whose text overflows. It also collects the dialog and menu texts that hold CJK ideographs.
 * LabelsThatDoNotFit passes a FitCheck pointer through EnumChildWindows' LPARAM to CheckControl,
 * which measures with TextBox and adds one Describe line per misfit. ChineseTexts checks the
 * dialog's caption and then every descendant with CollectChinese. ChineseMenuItems walks a menu
 * depth first, so the items of a popup follow the entry that opens it.
 */
#include "LabelFit.h"

#include "framework/WindowText.h"

#include <algorithm>
#include <string>

namespace {

// Room a check box's or radio button's box takes before its text, beyond the box itself.
constexpr int kBoxGap = 4;
// A group box's title stands within the frame's corners.
constexpr int kGroupCornerUnits = 2;

// Only the basic CJK Unified Ideographs block, U+4E00 to U+9FFF, counts; full-width punctuation
// and characters of other blocks do not.
bool HasIdeograph(const std::wstring& text) {
    return std::any_of(text.begin(), text.end(),
                       [](wchar_t c) { return c >= 0x4E00 && c <= 0x9FFF; });
}

// Measures with DT_CALCRECT in the control's DC with the font from WM_GETFONT, so the size is the
// one the control draws. With width 0 and DT_SINGLELINE, right becomes the text width; with
// DT_WORDBREAK and a width, bottom becomes the wrapped height. The old font is selected back
// before the DC is released.
RECT TextBox(HWND control, const std::wstring& text, UINT format, int width) {
    const HDC dc = GetDC(control);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    const HGDIOBJ old = SelectObject(dc, font);
    RECT box{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), -1, &box, format | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return box;
}

// For example "Save: 52 > 40 px", the space needed first and the room second.
std::wstring Describe(const std::wstring& text, long needed, long room) {
    return text + L": " + std::to_wstring(needed) + L" > " + std::to_wstring(room) + L" px";
}

// Carries the result list so that a single pointer fits through the enumeration's LPARAM.
struct FitCheck {
    std::vector<std::wstring>* misfits;
};

// Returns TRUE in every case so that the enumeration visits all descendants, and EnumChildWindows
// reaches grandchildren too. Empty, hidden, and non-Static, non-Button windows are passed over.
BOOL CALLBACK CheckControl(HWND control, LPARAM check) {
    auto& misfits = *reinterpret_cast<FitCheck*>(check)->misfits;
    const std::wstring text = WindowTextOf(control);
    wchar_t className[32] = {};
    // A class name longer than 31 characters is cut short and then matches neither kind, so it is
    // skipped.
    GetClassNameW(control, className, 32);
    const std::wstring kind = className;
    if (text.empty() || !IsWindowVisible(control) || (kind != L"Static" && kind != L"Button")) {
        return TRUE;
    }
    RECT client{};
    GetClientRect(control, &client);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if (kind == L"Static") {
        // Only static types up to SS_RIGHT, plus SS_LEFTNOWORDWRAP, are measured as text.
        if ((style & SS_TYPEMASK) > SS_RIGHT && (style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP) {
            return TRUE; // an icon, a frame or a picture
        }
        const RECT line = TextBox(control, text, DT_SINGLELINE, 0);
        // A static less than two lines tall is judged as one line, by width. A taller one is
        // wrapped to its client width and judged by height. Example: with a 13 px line and a 20 px
        // control, 20 < 26, so the width is checked.
        if (client.bottom < 2 * line.bottom) {
            if (line.right > client.right) {
                misfits.push_back(Describe(text, line.right, client.right));
            }
        } else {
            const RECT wrapped = TextBox(control, text, DT_WORDBREAK, client.right);
            if (wrapped.bottom > client.bottom) {
                misfits.push_back(Describe(text, wrapped.bottom, client.bottom) + L" (height)");
            }
        }
        return TRUE;
    }
    const RECT line = TextBox(control, text, DT_SINGLELINE, 0);
    const LONG type = style & BS_TYPEMASK;
    LONG room = client.right;
    if (type == BS_GROUPBOX) {
        // The title keeps kGroupCornerUnits horizontal dialog units clear at each end, and a unit
        // is a quarter of the base unit's low word. With a base of 8, 2*2*8/4 = 8 px come off.
        room -= 2 * kGroupCornerUnits * LOWORD(GetDialogBaseUnits()) / 4;
    } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
               type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE) {
        // Only these six check and radio styles lose the box width plus kBoxGap. With
        // SM_CXMENUCHECK at 13, the room is the client width minus 17; push buttons keep the full
        // width.
        room -= GetSystemMetrics(SM_CXMENUCHECK) + kBoxGap;
    }
    if (line.right > room) {
        misfits.push_back(Describe(text, line.right, room));
    }
    return TRUE;
}

// Returns TRUE every time so that every window is looked at.
BOOL CALLBACK CollectChinese(HWND control, LPARAM found) {
    const std::wstring text = WindowTextOf(control);
    if (HasIdeograph(text)) {
        reinterpret_cast<std::vector<std::wstring>*>(found)->push_back(text);
    }
    return TRUE;
}

} // namespace

std::vector<std::wstring> LabelsThatDoNotFit(HWND dialog) {
    std::vector<std::wstring> misfits;
    FitCheck check{&misfits};
    EnumChildWindows(dialog, &CheckControl, reinterpret_cast<LPARAM>(&check));
    return misfits;
}

std::vector<std::wstring> ChineseTexts(HWND dialog) {
    std::vector<std::wstring> found;
    // EnumChildWindows visits only descendants, so the dialog's own caption is checked first, by a
    // direct call.
    CollectChinese(dialog, reinterpret_cast<LPARAM>(&found));
    EnumChildWindows(dialog, &CollectChinese, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<std::wstring> ChineseMenuItems(HMENU menu) {
    std::vector<std::wstring> found;
    // GetSubMenu gives null for plain items, so the null test ends each recursive call at once.
    // Item texts longer than 255 characters come back cut short.
    for (int i = 0; menu != nullptr && i < GetMenuItemCount(menu); ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        if (HasIdeograph(text)) {
            found.emplace_back(text);
        }
        // Nested results are added right after their entry, which keeps the walk depth first.
        const auto inner = ChineseMenuItems(GetSubMenu(menu, i));
        found.insert(found.end(), inner.begin(), inner.end());
    }
    return found;
}
