#include "framework/AfxMessageBox.h"

#include "framework/CWinApp.h"
#include "framework/CWnd.h"
#include "framework/Gbk.h"

int AfxMessageBox(const std::string& text, UINT nType, UINT) {
    if ((nType & MB_ICONMASK) == 0 && (nType & MB_TYPEMASK) == MB_OK) {
        nType |= MB_ICONEXCLAMATION;
    }
    const CWnd* mainWnd = AfxGetMainWnd();
    const HWND owner =
        mainWnd != nullptr && mainWnd->m_hWnd != nullptr ? mainWnd->m_hWnd : GetActiveWindow();
    const CWinApp* app = AfxGetApp();
    const std::wstring caption = app != nullptr ? WideFromGbk(app->m_pszAppName) : std::wstring();
    return MessageBoxW(owner, WideFromGbk(text).c_str(), caption.c_str(), nType);
}
