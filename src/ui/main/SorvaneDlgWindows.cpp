// The windows the main dialog opens beside itself: the history window and the options window.
#include "ui/main/SorvaneDlg.h"

#include "framework/CWinApp.h"
#include "session/WallClock.h"
#include "ui/options/OptionsDlg.h"

void CSorvaneDlg::UseSettingsFile(SettingsFile& file, std::vector<SettingsError> loadErrors) {
    m_settingsFile = &file;
    m_settingsErrors = std::move(loadErrors);
    m_host.UseSettingsFile(file.Path());
}

CHistoryDlg* CSorvaneDlg::HistoryWindow() const {
    return m_history && m_history->IsOpen() ? m_history.get() : nullptr;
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
    m_history = std::make_unique<CHistoryDlg>(m_host.Session(), m_settingsFile);
    if (!m_history->Open(this, WallClockNow())) {
        m_history.reset();
    }
}

void CSorvaneDlg::OnFileOptions() {
    COptionsDlg options(m_host.CurrentSettings(), m_settingsFile);
    options.UseNotifyTest(m_host.TestNotificationSender());
    if (options.DoModal() == IDOK) {
        ApplySettings(options.Values());
    }
}
