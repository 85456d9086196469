/*
 * Runs the main dialog: it builds a session host around the injected port space and bus arbiter,
 * routes window messages and menu commands through a static message map, and moves the session's
 * sensor panel into and out of eight boxes. OnInitDialog fixes the start order: port access first,
 * then tray icon, session start, history file, start profile, the refresh timer and export. Each
 * timer tick runs the host first and the history window after it, both with one timestamp. Voltage
 * menu items all go through RunVoltage, which asks the session to apply the command and turns a
 * refusal into a message box.
 */
#include "ui/main/SorvaneDlg.h"

#include "framework/AfxMessageBox.h"
#include "framework/CDataExchange.h"
#include "framework/CMenu.h"
#include "framework/CWinApp.h"
#include "framework/MessageMapEntries.h"
#include "framework/TextLanguage.h"
#include "monitor/TickInterval.h"
#include "platform/ProgramConfigFolder.h"
#include "platform/Utf8Path.h"
#include "readings/HistoryFile.h"
#include "session/WallClock.h"
#include "ui/about/AboutDlg.h"
#include "ui/main/MenuCommandUi.h"
#include "ui/text/ProgramLanguage.h"
#include "voltage/VoltageCommand.h"

namespace {

constexpr const char* kSimulatedCaptionSuffix = " (模拟)";
constexpr const char* kPortAccessRefusedText = "Winio 初始化失败!磐测助手无法正常运行。";
constexpr const char* kNoPortAccessText = "端口访问未获准，无法调节电压。";
constexpr const char* kSmbusBusyText = "SMBus 正被其他程序占用，请稍后再试。";
constexpr const char* kRegulatorSilentText = "调压失败：稳压器没有响应，设置未完成。";

using ApplyResult = MonitoringSession::ApplyResult;

// A temperature box: its number, or the text standing in for it while the sensor has none; the
// pull reads a number back only from a box that was given one.
void DDX_Temperature(CDataExchange* pDX, int nIDC, int& value,
                     const std::optional<std::string>& text) {
    if (!text) {
        DDX_Text(pDX, nIDC, value);
    } else if (!pDX->m_bSaveAndValidate) {
        // The optional holds a const string, so the box is loaded from a local copy and the
        // panel's text is never written to.
        std::string shown = *text;
        DDX_Text(pDX, nIDC, shown);
    }
}

// Notifications are written in the window program's language.
NotifyLanguage NotifyLanguageOfProgram() {
    // English maps to English; any other program language maps to Chinese notifications.
    return ProgramLanguage() == UiLanguage::English ? NotifyLanguage::English
                                                    : NotifyLanguage::Chinese;
}

} // namespace

// The push callback reloads every box from the panel whenever the session has new readings to
// show.
CSorvaneDlg::CSorvaneDlg(PortIo& io, BusArbiter& arbiter, bool simulated, CWnd* pParent,
                         const Settings& settings)
    : CDialog(IDD, pParent), m_bSimulated(simulated),
      m_host(io, arbiter, settings, *this,
             {.simulated = simulated,
              .version = SORVANE_VERSION,
              .push = [this] { UpdateData(FALSE); },
              .overrides = {},
              .language = NotifyLanguageOfProgram()}),
      m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)) {
    // Called in the constructor, so it happens before OnInitDialog and before the first tick.
    m_host.Session().ReadNothingAroundSettings();
}

const MessageMap* CSorvaneDlg::GetMessageMap() const {
    // Built once on first call; a message or command with no entry here goes on to the parent map
    // that is chained in below.
    static constexpr MessageMapEntry entries[] = {
        MessageEntry<WM_SYSCOMMAND, &CSorvaneDlg::OnSysCommand>(),
        MessageEntry<WM_PAINT, &CSorvaneDlg::OnPaint>(),
        MessageEntry<WM_QUERYDRAGICON, &CSorvaneDlg::OnQueryDragIcon>(),
        MessageEntry<WM_TIMER, &CSorvaneDlg::OnTimer>(),
        CommandEntry<ID_FILE_EXIT, &CSorvaneDlg::OnFileExit>(),
        CommandEntry<ID_CHIPSET_DEFAULT, &CSorvaneDlg::OnChipsetDefault>(),
        CommandEntry<ID_CHIPSET_PLUS30, &CSorvaneDlg::OnChipsetPlus30>(),
        CommandEntry<ID_CHIPSET_PLUS90, &CSorvaneDlg::OnChipsetPlus90>(),
        CommandEntry<ID_CHIPSET_PLUS60, &CSorvaneDlg::OnChipsetPlus60>(),
        CommandEntry<ID_HELP_INSTRUCTIONS, &CSorvaneDlg::OnHelpInstructions>(),
        CommandEntry<ID_CPU_1340, &CSorvaneDlg::OnCpu1340>(),
        CommandEntry<ID_CPU_1365, &CSorvaneDlg::OnCpu1365>(),
        CommandEntry<ID_CPU_1390, &CSorvaneDlg::OnCpu1390>(),
        CommandEntry<ID_CPU_1415, &CSorvaneDlg::OnCpu1415>(),
        CommandEntry<ID_CPU_1440, &CSorvaneDlg::OnCpu1440>(),
        CommandEntry<ID_CPU_1465, &CSorvaneDlg::OnCpu1465>(),
        CommandEntry<ID_CPU_1490, &CSorvaneDlg::OnCpu1490>(),
        CommandEntry<ID_CPU_1515, &CSorvaneDlg::OnCpu1515>(),
        CommandEntry<ID_CPU_1540, &CSorvaneDlg::OnCpu1540>(),
        CommandEntry<ID_CPU_DEFAULT, &CSorvaneDlg::OnCpuDefault>(),
        CommandEntry<ID_MEM_DEFAULT, &CSorvaneDlg::OnMemDefault>(),
        CommandEntry<ID_MEM_PLUS30, &CSorvaneDlg::OnMemPlus30>(),
        CommandEntry<ID_MEM_PLUS60, &CSorvaneDlg::OnMemPlus60>(),
        CommandEntry<ID_MEM_PLUS90, &CSorvaneDlg::OnMemPlus90>(),
        MessageEntry<WM_CTLCOLOR, &CSorvaneDlg::OnCtlColor>(),
        MessageEntry<WM_CLOSE, &CSorvaneDlg::OnClose>(),
        MessageEntry<WM_DESTROY, &CSorvaneDlg::OnDestroy>(),
        CommandEntry<ID_TRAY_EXIT, &CSorvaneDlg::OnTrayExit>(),
        CommandEntry<ID_TRAY_SHOW, &CSorvaneDlg::OnTrayShow>(),
        CommandEntry<ID_FILE_MINIMIZE, &CSorvaneDlg::OnFileMinimize>(),
        MessageEntry<WM_INITMENUPOPUP, &CSorvaneDlg::OnInitMenuPopup>(),
        CommandEntry<ID_FILE_HISTORY, &CSorvaneDlg::OnFileHistory>(),
        CommandEntry<ID_FILE_OPTIONS, &CSorvaneDlg::OnFileOptions>(),
        CommandEntry<ID_TRAY_HISTORY, &CSorvaneDlg::OnTrayHistory>(),
        MessageEntry<WM_PROGRAM_NOTICE, &CSorvaneDlg::OnProgramNotice>(),
        MessageEntry<WM_DPICHANGED, &CSorvaneDlg::OnDpiChanged>(),
    };
    static const MessageMap map{CDialog::GetThisMessageMap(), entries};
    return &map;
}

void CSorvaneDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // The panel lives in the session, so a load shows the session's latest values without a
    // separate copy in the dialog.
    SensorPanel& panel = m_host.Session().Panel();
    DDX_Temperature(pDX, IDC_CPU_TEMP, panel.m_nCpuTemp, panel.m_cpuTempText);
    DDX_Temperature(pDX, IDC_SYS_TEMP, panel.m_nSysTemp, panel.m_sysTempText);
    DDX_Text(pDX, IDC_CPU_VOLT, panel.m_strCpuVolt);
    DDX_Text(pDX, IDC_CPU_FAN, panel.m_strCpuFan);
    DDX_Text(pDX, IDC_SYS_FAN, panel.m_strSysFan);
    DDX_Text(pDX, IDC_12V, panel.m_str12V);
    DDX_Text(pDX, IDC_MEM_VOLT, panel.m_strMemVolt);
    DDX_Text(pDX, IDC_CHIPSET_VOLT, panel.m_strChipsetVolt);
}

BOOL CSorvaneDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    // The system menu keeps IDs from 0xF000 up and uses the low four bits itself, so the About ID
    // must have those bits clear; OnSysCommand masks with 0xFFF0 on the same grounds.
    static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX && IDM_ABOUTBOX < 0xF000);
    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        // If the resource string is missing or empty, neither the separator nor the item is added.
        if (!strAboutMenu.empty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    // The same handle serves as both the large icon and the small icon.
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    if (m_bSimulated) {
        // The suffix goes through ShownText, so the caption follows the program's language.
        SetWindowText(GetWindowText() + ShownText(kSimulatedCaptionSuffix));
    }

    // Without port access nothing else starts: no tray icon, session, timer or export. Settings
    // errors are still queued so that they appear after the refusal box.
    if (!m_host.Session().GrantPortAccess()) {
        AfxMessageBox(kPortAccessRefusedText, MB_OK, 0);
        TellSettingsErrors();
        return FALSE;
    }
    AddTrayIcon();
    m_host.Session().Start();
    if (!m_bSimulated) {
        // A simulated run writes no history file.
        m_host.KeepHistoryIn(JoinPath(ProgramConfigFolder(), kHistoryFileName));
    }
    // The start profile is applied with the wall-clock time before the timer's first tick.
    m_host.ApplyStartProfile(WallClockNow());
    SetTimer(IDT_REFRESH, static_cast<UINT>(kNominalTickIntervalMs), nullptr);
    // Export and settings-file failures are queued with TellLater, so their boxes appear only
    // after initialisation has returned.
    StartExport();
    TellSettingsErrors();
    return TRUE;
}

void CSorvaneDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // The low four bits of a system command are masked off before the comparison, as the
    // static_assert above requires.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        RunAboutBox();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

// A tick that finds the hardware monitor's bus taken is skipped; the boxes keep their values.
void CSorvaneDlg::OnTimer(UINT_PTR nIDEvent) {
    // One timestamp is shared by the host's tick and the history window, so both see the same
    // moment.
    const TimeMs now = WallClockNow();
    m_host.Tick(now);
    FollowTick(now);
    CDialog::OnTimer(nIDEvent);
}

// Tray Exit also routes here, so both exits close the dialog the same way.
void CSorvaneDlg::OnFileExit() {
    OnOK();
}

void CSorvaneDlg::RunVoltage(UINT id) {
    // The command is looked up by the menu ID and tagged as coming from the menu.
    TellApplyResult(
        m_host.Session().Apply(*FindVoltageCommand(id), WallClockNow(), VoltageSource::Menu));
}

void CSorvaneDlg::TellApplyResult(ApplyResult result) {
    // Done is silent; each refusal gets its own box, and a result not listed here shows nothing.
    switch (result) {
    case ApplyResult::Done:
        break;
    case ApplyResult::NoPortAccess:
        AfxMessageBox(kNoPortAccessText, MB_OK);
        break;
    case ApplyResult::BusBusy:
        AfxMessageBox(kSmbusBusyText, MB_OK);
        break;
    case ApplyResult::RegulatorSilent:
        AfxMessageBox(kRegulatorSilentText, MB_OK);
        break;
    }
}

// Every handler passes its own command ID to RunVoltage, so the menu item and the voltage command
// share one number.
void CSorvaneDlg::OnChipsetDefault() {
    RunVoltage(ID_CHIPSET_DEFAULT);
}
void CSorvaneDlg::OnChipsetPlus30() {
    RunVoltage(ID_CHIPSET_PLUS30);
}
void CSorvaneDlg::OnChipsetPlus90() {
    RunVoltage(ID_CHIPSET_PLUS90);
}
void CSorvaneDlg::OnChipsetPlus60() {
    RunVoltage(ID_CHIPSET_PLUS60);
}
void CSorvaneDlg::OnCpu1340() {
    RunVoltage(ID_CPU_1340);
}
void CSorvaneDlg::OnCpu1365() {
    RunVoltage(ID_CPU_1365);
}
void CSorvaneDlg::OnCpu1390() {
    RunVoltage(ID_CPU_1390);
}
void CSorvaneDlg::OnCpu1415() {
    RunVoltage(ID_CPU_1415);
}
void CSorvaneDlg::OnCpu1440() {
    RunVoltage(ID_CPU_1440);
}
void CSorvaneDlg::OnCpu1465() {
    RunVoltage(ID_CPU_1465);
}
void CSorvaneDlg::OnCpu1490() {
    RunVoltage(ID_CPU_1490);
}
void CSorvaneDlg::OnCpu1515() {
    RunVoltage(ID_CPU_1515);
}
void CSorvaneDlg::OnCpu1540() {
    RunVoltage(ID_CPU_1540);
}
void CSorvaneDlg::OnCpuDefault() {
    RunVoltage(ID_CPU_DEFAULT);
}
void CSorvaneDlg::OnMemDefault() {
    RunVoltage(ID_MEM_DEFAULT);
}
void CSorvaneDlg::OnMemPlus30() {
    RunVoltage(ID_MEM_PLUS30);
}
void CSorvaneDlg::OnMemPlus60() {
    RunVoltage(ID_MEM_PLUS60);
}
void CSorvaneDlg::OnMemPlus90() {
    RunVoltage(ID_MEM_PLUS90);
}

void CSorvaneDlg::OnHelpInstructions() {
    // Help instructions open the same About box as the system menu item.
    RunAboutBox();
}

HBRUSH CSorvaneDlg::OnCtlColor(HDC hDC, HWND hCtl, UINT nCtlColor) {
    // Forwards unchanged, so controls keep the dialog's default colours.
    return CDialog::OnCtlColor(hDC, hCtl, nCtlColor);
}

// For a dialog the default processing turns the close request into IDCANCEL.
void CSorvaneDlg::OnClose() {
    CDialog::OnClose();
}

void CSorvaneDlg::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL) {
    // The index and system-menu flag are ignored; command states are set again each time a popup
    // opens.
    UpdateMenuCommandUi(*this, pPopupMenu);
}
