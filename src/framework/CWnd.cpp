/*
 * Attaches CWnd objects to existing windows by replacing their window procedure, and routes every
 * message through the object. SubclassedProc finds the object in a map keyed by handle, and
 * Dispatch records the message so that Default can replay it. Next, WindowProc sends it to
 * OnWndMsg, and whatever no map entry takes goes to the window's original procedure. WM_COMMAND is
 * routed as a command instead of being looked up as a message. An object leaves the map on
 * WM_NCDESTROY or on destruction, whichever comes first.
 */
#include "framework/CWnd.h"

#include "framework/CDataExchange.h"
#include "framework/CMenu.h"
#include "framework/CWinApp.h"
#include "framework/Gbk.h"
#include "framework/WindowText.h"

#include <unordered_map>

namespace {

// The map holds only the windows attached through SubclassWindow; a window that was never attached
// gets no CWnd from FromHandlePermanent.
std::unordered_map<HWND, CWnd*>& AttachedWindows() {
    static std::unordered_map<HWND, CWnd*> windows;
    return windows;
}

// Command notifications from menus, accelerators and button clicks route as commands.
constexpr UINT kMenuNotification = 0;
// The notification code sits in the high word of wParam: 0 for menus and for a button's
// BN_CLICKED, 1 for accelerators.
constexpr UINT kAcceleratorNotification = 1;

} // namespace

CWnd::~CWnd() {
    Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    const auto found = AttachedWindows().find(hwnd);
    return found == AttachedWindows().end() ? nullptr : found->second;
}

void CWnd::SubclassWindow(HWND hwnd) {
    m_hWnd = hwnd;
    // The entry is made before the procedure is swapped, because SubclassedProc needs to find the
    // object from the first message it receives.
    AttachedWindows()[hwnd] = this;
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassedProc)));
}

void CWnd::Detach() {
    if (m_hWnd == nullptr) {
        return;
    }
    // The map entry goes before the handle is cleared, since the handle is its key.
    AttachedWindows().erase(m_hWnd);
    m_hWnd = nullptr;
    CWinApp* app = AfxGetApp();
    // An application whose main window has gone must not keep a pointer to it.
    if (app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
    }
}

LRESULT CALLBACK CWnd::SubclassedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (wnd == nullptr) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    const LRESULT result = wnd->Dispatch(message, wParam, lParam);
    // WM_NCDESTROY is the window's last message, so the object detaches only after its handlers
    // have seen it.
    if (message == WM_NCDESTROY) {
        wnd->Detach();
    }
    return result;
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages can nest, for example a SendMessage made from inside a handler, so the outer
    // message is restored for any later Default call.
    const MSG outer = m_currentMsg;
    m_currentMsg = MSG{m_hWnd, message, wParam, lParam, 0, {}};
    const LRESULT result = WindowProc(message, wParam, lParam);
    m_currentMsg = outer;
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        *pResult = 0;
        return OnCommand(wParam, lParam);
    }
    const MessageMapEntry* entry = FindEntry(GetMessageMap(), EntryKind::Message, message);
    if (entry == nullptr) {
        return FALSE;
    }
    *pResult = entry->thunk(*this, message, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    const UINT notification = HIWORD(wParam);
    // Any other notification is not a command, for example EN_CHANGE from an edit control, so it
    // goes to the original procedure.
    if (notification != kMenuNotification && notification != kAcceleratorNotification) {
        return FALSE;
    }
    return OnCmdMsg(LOWORD(wParam), CmdCode::Command, nullptr);
}

LRESULT CWnd::Default() {
    // Replays the message recorded by Dispatch, so handlers that take no message arguments can
    // still pass it on unchanged.
    return DefWindowProc(m_currentMsg.message, m_currentMsg.wParam, m_currentMsg.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::DestroyWindow() {
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

HWND CWnd::GetDlgItem(int nID) const {
    return ::GetDlgItem(m_hWnd, nID);
}

void CWnd::SetWindowText(const std::string& text) {
    ::SetWindowTextW(m_hWnd, WideFromGbk(text).c_str());
}

CString CWnd::GetWindowText() const {
    return GbkFromWide(WindowTextOf(m_hWnd));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::CenterWindow() {
    RECT area{};
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
        area = monitor.rcWork;
    }
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // Example: a work area from 0 to 1920 and a window 800 wide gives x = (0 + 1920 - 800) / 2 =
    // 560.
    const int x = (area.left + area.right - width) / 2;
    const int y = (area.top + area.bottom - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::OnTimer(UINT_PTR) {
    Default();
}

void CWnd::OnClose() {
    Default();
}

void CWnd::OnDestroy() {
    Default();
}

void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}

void CWnd::OnPaint() {
    Default();
}

HBRUSH CWnd::OnCtlColor(HDC, HWND, UINT) {
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {
    Default();
}
