/*
 * Shows a message box owned by the window OwnerOfBox picks, with its text and caption converted
 * from GBK to wide text.
 */
#include "framework/AfxMessageBox.h"

#include "framework/CWinApp.h"
#include "framework/CWnd.h"
#include "framework/Gbk.h"
#include "framework/TextLanguage.h"

namespace {

// The box holds up the window the user works in, when that is the main window's own.
HWND OwnerOfBox() {
    const CWnd* mainWnd = AfxGetMainWnd();
    const HWND active = GetActiveWindow();
    // With no main window, the box belongs to whatever window is active, which may be none.
    if (mainWnd == nullptr || mainWnd->m_hWnd == nullptr) {
        return active;
    }
    const bool activeIsOurs =
        active != nullptr && GetAncestor(active, GA_ROOTOWNER) == mainWnd->m_hWnd;
    return activeIsOurs ? active : mainWnd->m_hWnd;
}

} // namespace

int AfxMessageBox(const std::string& text, UINT nType, UINT) {
    // Only a plain OK box with no icon bits gets the exclamation icon; any other button set or
    // icon is kept as given.
    if ((nType & MB_ICONMASK) == 0 && (nType & MB_TYPEMASK) == MB_OK) {
        nType |= MB_ICONEXCLAMATION;
    }
    const HWND owner = OwnerOfBox();
    const CWinApp* app = AfxGetApp();
    const std::wstring caption = app != nullptr ? WideFromGbk(app->m_pszAppName) : std::wstring();
    return MessageBoxW(owner, WideFromGbk(ShownText(text)).c_str(), caption.c_str(), nType);
}
