// The main dialog's tray icon and the hiding of its window.
#include "ui/main/SorvaneDlg.h"

#include "framework/CWinApp.h"
#include "ui/main/SingleInstance.h"
#include "ui/text/Utf8Text.h"

namespace {

bool MainWindowHidden() {
    const CWnd* mainWnd = AfxGetMainWnd();
    return mainWnd != nullptr && !::IsWindowVisible(mainWnd->m_hWnd);
}

} // namespace

void CSorvaneDlg::AddTrayIcon() {
    m_trayIcon.Add(m_hWnd);
    m_keepHidden = m_startInTray && m_trayIcon.IsInTray();
    SingleInstance::MarkMainWindow(m_hWnd);
}

// Minimise requests hide the window; the tray icon's clicks and menu bring it back.
LRESULT CSorvaneDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND && wParam == SC_MINIMIZE && m_trayIcon.IsInTray()) {
        AfxGetMainWnd()->ShowWindow(SW_HIDE);
        return 0;
    }
    // The tray's message number is also the dialog manager's "set default button": left to the
    // default processing, a mouse move over the icon would take Enter away from IDOK.
    if (message == WM_TRAY_NOTIFY) {
        OnTrayNotify(lParam);
        return 0;
    }
    // The dialog shows itself once created; started for the tray, it stays hidden.
    if (message == WM_WINDOWPOSCHANGING && m_keepHidden) {
        reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
    }
    if (message == SingleInstance::ShowRequestMessage()) {
        ComeForward();
        return 0;
    }
    // A restarted shell that refuses the icon again leaves a hidden window no way back.
    if (m_trayIcon.OnTaskbarCreated(message) && !m_trayIcon.IsInTray() && MainWindowHidden()) {
        ShowMainWindow();
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CSorvaneDlg::ShowMainWindow() {
    m_keepHidden = false;
    CWnd* mainWnd = AfxGetMainWnd();
    mainWnd->ShowWindow(mainWnd->IsIconic() ? SW_RESTORE : SW_SHOW);
}

void CSorvaneDlg::ComeForward() {
    ShowMainWindow();
    ::SetForegroundWindow(AfxGetMainWnd()->m_hWnd);
}

void CSorvaneDlg::OnTrayNotify(LPARAM mouseMessage) {
    if (mouseMessage == WM_LBUTTONDBLCLK) {
        ShowMainWindow();
    } else if (mouseMessage == WM_RBUTTONDOWN) {
        std::vector<std::string> profiles;
        for (const VoltageProfile& profile : m_host.CurrentSettings().profiles) {
            profiles.push_back(GbkFromUtf8(profile.name));
        }
        ShowTrayMenu(profiles);
    }
}

void CSorvaneDlg::HideMainWindow() {
    AfxGetMainWnd()->ShowWindow(m_trayIcon.IsInTray() ? SW_HIDE : SW_MINIMIZE);
}

void CSorvaneDlg::OnDestroy() {
    CDialog::OnDestroy();
    SingleInstance::UnmarkMainWindow(m_hWnd);
    m_trayIcon.Remove();
    m_host.StopExport(); // the server stops at once
}

void CSorvaneDlg::OnTrayShow() {
    ShowMainWindow();
}

void CSorvaneDlg::OnTrayExit() {
    OnFileExit();
}

void CSorvaneDlg::OnFileMinimize() {
    HideMainWindow();
}
