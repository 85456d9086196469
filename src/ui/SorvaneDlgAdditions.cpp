// What the window program adds beside the main dialog: the history and options windows, alarm
// balloons and messages, and the program's own export.
#include "ui/SorvaneDlg.h"

#include "framework/AfxMessageBox.h"
#include "framework/CWinApp.h"
#include "session/WallClock.h"
#include "ui/OptionsDlg.h"
#include "ui/TrayBalloon.h"
#include "ui/Utf8Text.h"

namespace {

constexpr const char* kBadSettingsText = "设置文件有误，有误的设置改用了默认值：";
constexpr const char* kLogFailedText = "CSV日志写入失败，已停止记录（读数照常）：\n";
constexpr const char* kExportFailedText = "数据导出无法启动，程序不导出数据：\n";

std::string BadSettingsText(const std::vector<SettingsError>& errors) {
    std::string text = kBadSettingsText;
    for (const SettingsError& error : errors) {
        text += "\n" + GbkFromUtf8(error.Message());
    }
    return text;
}

} // namespace

void CSorvaneDlg::UseSettingsFile(SettingsFile& file, std::vector<SettingsError> loadErrors) {
    m_settingsFile = &file;
    m_settingsErrors = std::move(loadErrors);
}

CHistoryDlg* CSorvaneDlg::HistoryWindow() const {
    return m_history && m_history->IsOpen() ? m_history.get() : nullptr;
}

void CSorvaneDlg::StartAdditions() {
    if (m_session.HasPortAccess()) {
        StartExport();
    }
    if (!m_settingsErrors.empty()) {
        TellLater(BadSettingsText(m_settingsErrors));
        m_settingsErrors.clear();
    }
}

void CSorvaneDlg::StartExport() {
    std::string error;
    if (!m_export.Start(m_session.CurrentSettings().exporting, error)) {
        TellLater(kExportFailedText + GbkFromUtf8(error));
    }
}

void CSorvaneDlg::StopAdditions() {
    m_export.Stop();
}

void CSorvaneDlg::FollowTick(TimeMs now) {
    m_export.Publish(m_session, now);
    if (CHistoryDlg* history = HistoryWindow()) {
        history->Follow(now);
    } else {
        m_history.reset(); // closed since the last tick: nothing of it is kept
    }
}

void CSorvaneDlg::OnFileHistory() {
    OpenHistoryWindow();
}

void CSorvaneDlg::OnTrayHistory() {
    OpenHistoryWindow();
}

// One window at a time: asking again brings it to the front.
void CSorvaneDlg::OpenHistoryWindow() {
    if (CHistoryDlg* history = HistoryWindow()) {
        history->BringToFront();
        return;
    }
    m_history = std::make_unique<CHistoryDlg>(m_session, m_settingsFile);
    if (!m_history->Open(this, WallClockNow())) {
        m_history.reset();
    }
}

void CSorvaneDlg::OnFileOptions() {
    COptionsDlg options(m_session.CurrentSettings(), m_settingsFile);
    if (options.DoModal() == IDOK) {
        ApplySettings(options.Values());
    }
}

void CSorvaneDlg::ApplySettings(const Settings& settings) {
    const bool exportChanged = settings.exporting != m_session.CurrentSettings().exporting;
    m_session.ApplySettings(settings);
    if (exportChanged && m_session.HasPortAccess()) {
        StartExport();
    }
    if (CHistoryDlg* history = HistoryWindow()) {
        history->Follow(WallClockNow());
    }
}

void CSorvaneDlg::ListenToSession() {
    MonitoringSession::Listeners listeners;
    listeners.alarm = [this](const AlarmEvent& event) { OnAlarm(event); };
    listeners.guard = [this](const GuardEvent& event) { OnGuard(event); };
    listeners.logFailed = [this](const std::string& error) {
        TellLater(kLogFailedText + GbkFromUtf8(error));
    };
    m_session.SetListeners(std::move(listeners));
}

// Once per raise; a cleared alarm is silent.
void CSorvaneDlg::OnAlarm(const AlarmEvent& event) {
    if (event.change == AlarmEvent::Change::Raised) {
        ShowNotice(AlarmNotice(event));
    }
}

// The guard changed a voltage: besides the balloon, a message the user has to answer.
void CSorvaneDlg::OnGuard(const GuardEvent& event) {
    const Notice notice = GuardNotice(event);
    ShowNotice(notice);
    TellLater(notice.title + "：" + notice.text);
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
