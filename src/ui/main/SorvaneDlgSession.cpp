// How the main dialog follows its monitoring session: each tick and each settings change reach
// the program's export and the history window; alarms, guard actions and log failures reach the
// user.
#include "ui/main/SorvaneDlg.h"

#include "session/WallClock.h"
#include "ui/text/Utf8Text.h"

namespace {

constexpr const char* kLogFailedText = "CSV日志写入失败，每个记录间隔重试（读数照常）：\n";
constexpr const char* kLogNoticeTitle = "CSV日志";
constexpr const char* kLogDeleteFailedText = "旧的CSV日志文件无法删除：\n";
constexpr const char* kExportFailedText = "数据导出无法启动，程序不导出数据：\n";

} // namespace

void CSorvaneDlg::StartExport() {
    std::string error;
    if (!m_export.Start(m_session.CurrentSettings().exporting, m_session.SharedReadingsHistory(),
                        error)) {
        TellLater(kExportFailedText + GbkFromUtf8(error));
    }
}

void CSorvaneDlg::FollowTick(TimeMs now) {
    m_export.Publish(m_session, now);
    if (CHistoryDlg* history = HistoryWindow()) {
        history->Follow(now);
    } else {
        m_history.reset(); // closed since the last tick: nothing of it is kept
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
    listeners.logDeleteFailed = [this](const std::string& error) {
        ShowNotice({kLogNoticeTitle, kLogDeleteFailedText + GbkFromUtf8(error)});
    };
    listeners.logRecovered = [this](long long rowsMissed) {
        ShowNotice(
            {kLogNoticeTitle, "CSV日志已恢复写入，其间缺 " + std::to_string(rowsMissed) + " 行。"});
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
