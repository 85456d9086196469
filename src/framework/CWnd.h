#pragma once

#include "framework/CCmdTarget.h"
#include "framework/CString.h"

#include <windows.h>

class CDataExchange;
class CMenu;

// A window of the program. Once attached, every message to the window goes through WindowProc:
// the message map first, then the window's original procedure (Default).
class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override;

    // The attached CWnd of `hwnd`, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);

    HWND m_hWnd = nullptr;

    // Pushes the members into the controls (FALSE) or pulls them back (TRUE); FALSE when a pull
    // failed.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
    BOOL KillTimer(UINT_PTR nIDEvent);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    BOOL ShowWindow(int nCmdShow);
    BOOL DestroyWindow();
    BOOL IsIconic() const;
    CMenu* GetSystemMenu(BOOL bRevert) const;
    CMenu* GetMenu() const;
    HWND GetDlgItem(int nID) const;
    void SetWindowText(const std::string& text);
    CString GetWindowText() const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Centres the window over its owner, or in the work area when it has no visible owner.
    void CenterWindow();

    // Default handlers: the window's original processing of the current message.
    void OnTimer(UINT_PTR nIDEvent);
    void OnClose();
    void OnDestroy();
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HBRUSH OnCtlColor(HDC hDC, HWND hCtl, UINT nCtlColor);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void DoDataExchange(CDataExchange* pDX);
    // Runs the message-map entry for the message; FALSE when there is none.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Routes a menu, accelerator or button command; FALSE when no handler took it.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    // The original processing of the message being handled.
    LRESULT Default();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Attaches to `hwnd` and sends its messages through WindowProc from now on.
    void SubclassWindow(HWND hwnd);
    // Handles one message of the attached window as the current message.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK SubclassedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();

    WNDPROC m_pfnSuper = nullptr;
    MSG m_currentMsg{};
};
