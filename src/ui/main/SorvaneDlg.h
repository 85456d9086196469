#pragma once

#include "framework/CDialog.h"
#include "hw/BusArbiter.h"
#include "monitor/SensorPanel.h"
#include "res/resource.h"
#include "session/MonitoringSession.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "ui/history/HistoryDlg.h"
#include "ui/main/ProgramExport.h"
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

// The main dialog: the eight reading boxes under the menu bar. Its monitoring session owns the
// board's hardware state and reaches the ports only through the injected port space, sharing the
// buses through `arbiter`.
class CSorvaneDlg : public CDialog {
public:
    enum { IDD = IDD_MAIN_DIALOG };

    CSorvaneDlg(PortIo& io, BusArbiter& arbiter, bool simulated = false, CWnd* pParent = nullptr,
                const Settings& settings = Settings{});

    const SensorPanel& Panel() const { return m_session.Panel(); }

    // The settings file that the options window saves to and the history window keeps its place
    // in, and what its load found wrong, told once when the window opens. Without one, options
    // hold for this run only.
    void UseSettingsFile(SettingsFile& file, std::vector<SettingsError> loadErrors);

    const MonitoringSession& Session() const { return m_session; }
    // The history window while it is open, else null.
    CHistoryDlg* HistoryWindow() const;
    // The port the program's metrics server listens on; 0 when it does not.
    std::uint16_t ExportPort() const { return m_export.Port(); }

protected:
    const MessageMap* GetMessageMap() const override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    // Voltage menu items run their commands without an entry each in the message map.
    BOOL OnCmdMsg(UINT id, CmdCode code, void* extra) override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnTimer(UINT_PTR nIDEvent);
    void OnFileExit();
    void OnHelpInstructions();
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

    // Hands a record to the shell's notification area.
    virtual BOOL SendToShell(DWORD message, NOTIFYICONDATAW& record);

private:
    void AddTrayIcon();
    // Hides the main window to the tray, or minimises it when no tray icon could bring it back.
    void HideMainWindow();
    // Shows the main window, restoring it if it was minimised.
    void ShowMainWindow();
    void OnTrayNotify(LPARAM mouseMessage);
    // Makes the setting of voltage menu item `id`, telling the user when it cannot be made.
    void RunVoltage(UINT id);

    // Publishes as the settings ask, telling the user when it cannot.
    void StartExport();
    // The settings file's load errors, told once.
    void TellSettingsErrors();
    // What follows each tick at `now`: the export and the history window.
    void FollowTick(TimeMs now);
    void OpenHistoryWindow();
    void ApplySettings(const Settings& settings);
    void ListenToSession();
    void OnAlarm(const AlarmEvent& event);
    void OnGuard(const GuardEvent& event);
    // A balloon over the tray icon, or without one the main window flashing in the taskbar.
    void ShowNotice(const Notice& notice);
    // A message box, shown once the tick in hand is done.
    void TellLater(std::string text);

    const bool m_bSimulated;
    MonitoringSession m_session;
    HICON m_hIcon;
    TrayIcon m_trayIcon;
    // The window size the window region was last set for.
    SIZE m_regionSize{};

    SettingsFile* m_settingsFile = nullptr;
    std::vector<SettingsError> m_settingsErrors;
    std::unique_ptr<CHistoryDlg> m_history;
    ProgramExport m_export;
    std::deque<std::string> m_untold; // messages waiting for WM_PROGRAM_NOTICE
    bool m_telling = false;           // a message box of the queue is open
};
