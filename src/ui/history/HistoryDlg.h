#pragma once

#include "framework/CDialog.h"
#include "res/resource.h"
#include "session/MonitoringSession.h"
#include "settings/SettingsFile.h"
#include "ui/history/HistoryPlots.h"
#include "ui/history/StatisticsTable.h"

// The history window: plots of the last 5 minutes, hour or day over the statistics table, with
// a button that starts the statistics afresh (the history stays). A resizable modeless window,
// owned by the main dialog; it follows the ticks the main dialog hands it while it is open, and
// keeps its place and size in the settings file.
class CHistoryDlg : public CDialog {
public:
    enum { IDD = IDD_HISTORY };
    // The settings file's section that keeps the window's place and size.
    static constexpr const char* kPlacementSection = "history_window";
    static constexpr TimeMs kMinute = 60 * 1000;
    static constexpr TimeMs kHour = 60 * kMinute;

    // Without a settings file the window's place is not kept.
    CHistoryDlg(MonitoringSession& session, SettingsFile* settingsFile);

    // Creates the window owned by `owner` where it was last, and shows it; false when it could
    // not be created.
    bool Open(CWnd* owner, TimeMs now);
    bool IsOpen() const { return m_hWnd != nullptr; }
    // Brings the open window to the front, restored if it was minimised.
    void BringToFront();
    // Takes in the tick at `now`: the plots and the table follow.
    void Follow(TimeMs now);

    // The span the plots show.
    TimeMs Span() const { return m_span; }

protected:
    const MessageMap* GetMessageMap() const override;
    BOOL OnInitDialog() override;
    // The window has no default button: Enter does nothing.
    void OnOK() override {}
    // Escape and the close box close the window.
    void OnCancel() override;

    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    // Moved to a monitor of another scale: takes the size offered; the plots follow the scale.
    void OnDpiChanged(UINT dpi, const RECT* suggested);
    void OnDestroy();
    void OnFiveMinutes();
    void OnOneHour();
    void OnOneDay();
    void OnReset();

private:
    void ShowSpan(TimeMs span);
    // The plots, or in their place why there are none.
    void ShowPlotsOrWhyNot();
    void Layout(int cx, int cy);
    // A rectangle of the template in dialog units, in pixels.
    RECT DialogRect(int left, int top, int right, int bottom) const;

    MonitoringSession& m_session;
    SettingsFile* m_settingsFile;
    CHistoryPlots m_plots;
    StatisticsTable m_table;
    TimeMs m_span = 5 * kMinute;
    TimeMs m_now = 0;
};
