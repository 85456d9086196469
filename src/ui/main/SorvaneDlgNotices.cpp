// What the main dialog tells the user: balloons over the tray icon, and message boxes queued
// until the tick in hand is done.
#include "ui/main/SorvaneDlg.h"

#include "framework/AfxMessageBox.h"
#include "framework/CWinApp.h"
#include "framework/TextLanguage.h"
#include "ui/notices/TrayBalloon.h"
#include "ui/text/Utf8Text.h"

namespace {

constexpr const char* kBadSettingsText = "设置文件有误，有误的设置改用了默认值：";

} // namespace

void CSorvaneDlg::TellSettingsErrors() {
    if (m_settingsErrors.empty()) {
        return;
    }
    std::string text = ShownText(kBadSettingsText);
    for (const SettingsError& error : m_settingsErrors) {
        text += "\n" + GbkFromUtf8(error.Message());
    }
    m_settingsErrors.clear();
    TellLater(std::move(text));
}

void CSorvaneDlg::ShowNotice(const Notice& notice) {
    if (m_trayIcon.IsInTray()) {
        NOTIFYICONDATAW record = BalloonRecord(m_hWnd, kTrayIconId, notice);
        SendToShell(NIM_MODIFY, record);
        return;
    }
    const CWnd* mainWnd = AfxGetMainWnd();
    FLASHWINFO flash{sizeof flash, mainWnd != nullptr ? mainWnd->m_hWnd : m_hWnd,
                     FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
    ::FlashWindowEx(&flash);
}

BOOL CSorvaneDlg::SendToShell(DWORD message, NOTIFYICONDATAW& record) {
    return ::Shell_NotifyIconW(message, &record);
}

void CSorvaneDlg::TellLater(std::string text) {
    m_untold.push_back(std::move(text));
    PostMessage(WM_PROGRAM_NOTICE);
}

// One box at a time: a notice posted while a box is open waits for it to close.
void CSorvaneDlg::OnProgramNotice() {
    if (m_telling) {
        return;
    }
    m_telling = true;
    while (!m_untold.empty()) {
        const std::string text = std::move(m_untold.front());
        m_untold.pop_front();
        AfxMessageBox(text);
    }
    m_telling = false;
}
