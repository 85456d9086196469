/*
 * Moves values between dialog members and edit controls: a push writes a member's text into its
 * control, and a pull reads it back, converting between the control's wide text and GBK. Once an
 * earlier pull in the same exchange has failed, each later DDX_Text call does nothing. The user
 * therefore sees one message, and the focus stays on the first bad control.
 */
#include "framework/CDataExchange.h"

#include "framework/AfxMessageBox.h"
#include "framework/CWnd.h"
#include "framework/Gbk.h"
#include "framework/TextLanguage.h"
#include "framework/WindowText.h"

#include <charconv>

namespace {

constexpr const char* kNotAnIntegerText = "请输入一个整数。";

// Sets the text only where it differs, so that an unchanged value does not flicker.
void PushText(HWND control, const std::wstring& text) {
    if (WindowTextOf(control) != text) {
        SetWindowTextW(control, text.c_str());
    }
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // Text made only of spaces and tabs gives an empty view, which the integer pull rejects.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

void CDataExchange::Fail(int nIDC) {
    m_bFailed = TRUE;
    SetFocus(m_pDlgWnd->GetDlgItem(nIDC));
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    if (pDX->m_bFailed) {
        return;
    }
    const HWND control = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        // Widened from the narrow digits: std::to_wstring would bring in the wide printf.
        const std::string digits = std::to_string(value);
        PushText(control, std::wstring(digits.begin(), digits.end()));
        return;
    }
    const std::string text = GbkFromWide(WindowTextOf(control));
    const std::string_view digits = Trimmed(text);
    int parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // Rejects empty text, values outside int and trailing characters. For example, "1.5" fails
    // because parsing stops at the point, while " 42 " passes after trimming.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        AfxMessageBox(kNotAnIntegerText);
        pDX->Fail(nIDC);
        return;
    }
    // On failure the member keeps its old value.
    value = parsed;
}

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
    if (pDX->m_bFailed) {
        return;
    }
    const HWND control = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        PushText(control, WideFromGbk(ShownText(value)));
        return;
    }
    value = GbkFromWide(WindowTextOf(control));
}
