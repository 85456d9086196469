#pragma once

#include "framework/CDialog.h"
#include "hw/BusArbiter.h"
#include "monitor/SensorPanel.h"
#include "res/resource.h"
#include "session/MonitoringSession.h"
#include "settings/Settings.h"
#include "ui/TrayIcon.h"

class PortIo;

// The main dialog: the eight reading boxes under the menu bar. Its monitoring session owns the
// board's hardware state and reaches the ports only through the injected port space, sharing the
// buses through `arbiter`.
class CSorvaneDlg : public CDialog {
public:
    enum { IDD = IDD_MAIN_DIALOG };

    CSorvaneDlg(PortIo& io, BusArbiter& arbiter, bool simulated = false, CWnd* pParent = nullptr,
                const Settings& settings = Settings{});

    const SensorPanel& Panel() const { return m_session.Panel(); }

protected:
    const MessageMap* GetMessageMap() const override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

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

private:
    void AddTrayIcon();
    // Hides the main window to the tray, or minimises it when no tray icon could bring it back.
    void HideMainWindow();
    // Shows the main window, restoring it if it was minimised.
    void ShowMainWindow();
    void OnTrayNotify(LPARAM mouseMessage);
    // Makes the setting of voltage menu item `id`, telling the user when it cannot be made.
    void RunVoltage(UINT id);

    const bool m_bSimulated;
    MonitoringSession m_session;
    HICON m_hIcon;
    TrayIcon m_trayIcon;
    // The window size the window region was last set for.
    SIZE m_regionSize{};
};
