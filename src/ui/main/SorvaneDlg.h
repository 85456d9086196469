#pragma once

#include "framework/CDialog.h"
#include "hw/BusArbiter.h"
#include "monitor/SensorPanel.h"
#include "res/resource.h"
#include "session/SessionHost.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "ui/history/HistoryDlg.h"
#include "ui/main/TrayIcon.h"
#include "ui/notices/AlarmNotices.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class PortIo;

// The main dialog's own message: messages to the user wait for it, so that none is shown in the
// middle of a tick.
inline constexpr UINT WM_PROGRAM_NOTICE = WM_APP + 0x40;

// The main dialog: the eight reading boxes under the menu bar. Its session host owns the board's
// hardware state, the CSV log and the export, reaches the ports only through the injected port
// space, sharing the buses through `arbiter`, and tells the dialog what happens.
class CSorvaneDlg : public CDialog, private SessionReporter {
public:
    enum { IDD = IDD_MAIN_DIALOG };

    CSorvaneDlg(PortIo& io, BusArbiter& arbiter, bool simulated = false, CWnd* pParent = nullptr,
                const Settings& settings = Settings{});

    const SensorPanel& Panel() const { return m_host.Session().Panel(); }

    // The settings file that the options window saves to and the history window keeps its place
    // in, and what its load found wrong, told once when the window opens. Without one, options
    // hold for this run only.
    void UseSettingsFile(SettingsFile& file, std::vector<SettingsError> loadErrors);
    // The window starts hidden, when the tray icon can bring it back.
    void StartInTray() { m_startInTray = true; }

    const MonitoringSession& Session() const { return m_host.Session(); }
    const SessionHost& Host() const { return m_host; }
    // The history window while it is open, else null.
    CHistoryDlg* HistoryWindow() const;
    // The port the program's metrics server listens on; 0 when it does not.
    std::uint16_t ExportPort() const { return m_host.Export() ? m_host.Export()->Port() : 0; }

protected:
    const MessageMap* GetMessageMap() const override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    // The tray menu's profile items, then the message map's commands.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnTimer(UINT_PTR nIDEvent);
    void OnFileExit();
    void OnChipsetDefault();
    void OnChipsetPlus30();
    void OnChipsetPlus90();
    void OnChipsetPlus60();
    void OnHelpInstructions();
    void OnCpu1340();
    void OnCpu1365();
    void OnCpu1390();
    void OnCpu1415();
    void OnCpu1440();
    void OnCpu1465();
    void OnCpu1490();
    void OnCpu1515();
    void OnCpu1540();
    void OnCpuDefault();
    void OnMemDefault();
    void OnMemPlus30();
    void OnMemPlus60();
    void OnMemPlus90();
    HBRUSH OnCtlColor(HDC hDC, HWND hCtl, UINT nCtlColor);
    void OnClose();
    void OnDestroy();
    void OnTrayExit();
    void OnTrayShow();
    void OnFileMinimize();
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnFileHistory();
    void OnFileOptions();
    void OnTrayHistory();
    void OnProgramNotice();
    // Moved to a monitor of another scale: takes the size offered and paints again.
    void OnDpiChanged(UINT dpi, const RECT* suggested);

    // Hands a record to the shell's notification area.
    virtual BOOL SendToShell(DWORD message, NOTIFYICONDATAW& record);

private:
    void AddTrayIcon();
    // Hides the main window to the tray, or minimises it when no tray icon could bring it back.
    void HideMainWindow();
    // Shows the main window, restoring it if it was minimised.
    void ShowMainWindow();
    void OnTrayNotify(LPARAM mouseMessage);
    // Shows the window and brings it to the front, as a later start of the program asks.
    void ComeForward();
    // Makes the setting of voltage menu item `id`, telling the user when it cannot be made.
    void RunVoltage(UINT id);
    // Tells the user why a voltage setting was not made; nothing when it was.
    void TellApplyResult(MonitoringSession::ApplyResult result);
    // Applies the settings' profile `index` as the tray's "配置" menu asks.
    void ApplyProfile(std::size_t index);
    void StartProfileTold(const StartProfileEvent& event) override;
    void JournalFailed(const std::string& error) override;

    // Publishes as the settings ask, telling the user when it cannot.
    void StartExport();
    // The settings file's load errors, told once.
    void TellSettingsErrors();
    // What follows each tick at `now`: the history window.
    void FollowTick(TimeMs now);
    void OpenHistoryWindow();
    void ApplySettings(const Settings& settings);
    void Alarm(const AlarmEvent& event) override;
    void Guard(const GuardEvent& event) override;
    void LogFailed(const std::string& error) override;
    void LogRecovered(long long rowsMissed) override;
    void LogDeleteFailed(const std::string& error) override;
    void ExportFailed(const std::string& error) override;
    // A balloon over the tray icon, or without one the main window flashing in the taskbar.
    void ShowNotice(const Notice& notice);
    // A message box, shown once the tick in hand is done.
    void TellLater(std::string text);

    const bool m_bSimulated;
    SessionHost m_host;
    HICON m_hIcon;
    TrayIcon m_trayIcon;
    bool m_startInTray = false;
    // Keeps the window from being shown until the user or a later start shows it.
    bool m_keepHidden = false;
    // The window size the window region was last set for.
    SIZE m_regionSize{};

    SettingsFile* m_settingsFile = nullptr;
    std::vector<SettingsError> m_settingsErrors;
    std::unique_ptr<CHistoryDlg> m_history;
    std::deque<std::string> m_untold; // messages waiting for WM_PROGRAM_NOTICE
    bool m_telling = false;           // a message box of the queue is open
};
