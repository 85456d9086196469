// How the main dialog follows its session host: each tick and each settings change reach the
// history window; alarms, guard actions, log and export failures reach the user.
#include "ui/main/SorvaneDlg.h"

#include "framework/TextLanguage.h"
#include "session/WallClock.h"
#include "ui/text/Utf8Text.h"

namespace {

constexpr const char* kLogFailedText = "CSV日志写入失败，每个记录间隔重试（读数照常）：\n";
constexpr const char* kLogNoticeTitle = "CSV日志";
constexpr const char* kLogDeleteFailedText = "旧的CSV日志文件无法删除：\n";
constexpr const char* kExportFailedText = "数据导出无法启动，程序不导出数据：\n";

} // namespace

void CSorvaneDlg::StartExport() {
    if (std::string error; !m_host.StartExport(error)) {
        ExportFailed(error);
    }
}

void CSorvaneDlg::ExportFailed(const std::string& error) {
    TellLater(ShownText(kExportFailedText) + GbkFromUtf8(error));
}

void CSorvaneDlg::FollowTick(TimeMs now) {
    if (CHistoryDlg* history = HistoryWindow()) {
        history->Follow(now);
    } else {
        m_history.reset(); // closed since the last tick: nothing of it is kept
    }
}

void CSorvaneDlg::ApplySettings(const Settings& settings) {
    m_host.ApplySettings(settings);
    if (CHistoryDlg* history = HistoryWindow()) {
        history->Follow(WallClockNow());
    }
}

void CSorvaneDlg::LogFailed(const std::string& error) {
    TellLater(ShownText(kLogFailedText) + GbkFromUtf8(error));
}

void CSorvaneDlg::LogDeleteFailed(const std::string& error) {
    ShowNotice({ShownText(kLogNoticeTitle), ShownText(kLogDeleteFailedText) + GbkFromUtf8(error)});
}

void CSorvaneDlg::LogRecovered(long long rowsMissed) {
    ShowNotice({ShownText(kLogNoticeTitle), ShownText("CSV日志已恢复写入，其间缺 ") +
                                                std::to_string(rowsMissed) + ShownText(" 行。")});
}

// Once per raise; a cleared alarm is silent.
void CSorvaneDlg::Alarm(const AlarmEvent& event) {
    if (event.change == AlarmEvent::Change::Raised) {
        ShowNotice(AlarmNotice(event));
    }
}

// The guard changed a voltage: besides the balloon, a message the user has to answer.
void CSorvaneDlg::Guard(const GuardEvent& event) {
    const Notice notice = GuardNotice(event);
    ShowNotice(notice);
    TellLater(notice.title + "：" + notice.text);
}
