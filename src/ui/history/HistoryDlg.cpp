/*
 * Runs the modeless history window: a plot area, or a text saying why there is none, over a row of
 * span buttons and the statistics table. Open registers the control classes and creates the
 * window. OnInitDialog then attaches the plots and the table, restores the kept placement and
 * shows the current state. The main dialog calls Follow on each tick; the span buttons change only
 * the plots, and Reset changes only the statistics. Layout places every control bottom-up on each
 * resize, and OnDestroy keeps the final window rectangle in the settings file.
 */
#include "ui/history/HistoryDlg.h"

#include "framework/Gbk.h"
#include "framework/MessageMapEntries.h"
#include "framework/TextLanguage.h"
#include "ui/history/WindowPlacement.h"

#include <commctrl.h>

namespace {

// Milliseconds in a day, built on the dialog's hour so the three spans share one unit.
constexpr TimeMs kDay = 24 * CHistoryDlg::kHour;

// The layout, in dialog units: margins, the button row's height and the smallest client area.
constexpr int kMargin = 4;
constexpr int kButtonRowHeight = 14;
constexpr int kMinClientWidth = 240;
constexpr int kMinClientHeight = 220;
// Pixels the table keeps below its last row, so that it never needs a scroll bar.
constexpr int kTableSlack = 2;

constexpr const char* kNoPortAccessText = "没有读数：端口访问未获准。";
constexpr const char* kNoReadingsYetText = "还没有读数。";

// Ties a span button's control id to the span it shows.
struct SpanButton {
    int id;
    TimeMs span;
};
// Layout places these buttons left to right in this order, and OnFiveMinutes, OnOneHour and
// OnOneDay read them by index 0, 1 and 2, so the order must stay as it is.
constexpr SpanButton kSpanButtons[] = {
    {IDC_HISTORY_5MIN, 5 * CHistoryDlg::kMinute},
    {IDC_HISTORY_1H, CHistoryDlg::kHour},
    {IDC_HISTORY_24H, kDay},
};

void MoveControl(HWND control, const RECT& rect) {
    ::MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 TRUE);
}

// The outer size in pixels, borders included, as the window rectangle gives it.
SIZE SizeOf(HWND control) {
    RECT rect{};
    ::GetWindowRect(control, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

CHistoryDlg::CHistoryDlg(MonitoringSession& session, SettingsFile* settingsFile)
    : CDialog(IDD), m_session(session), m_settingsFile(settingsFile), m_plots(session) {}

const MessageMap* CHistoryDlg::GetMessageMap() const {
    static constexpr MessageMapEntry entries[] = {
        MessageEntry<WM_SIZE, &CHistoryDlg::OnSize>(),
        MessageEntry<WM_GETMINMAXINFO, &CHistoryDlg::OnGetMinMaxInfo>(),
        MessageEntry<WM_DPICHANGED, &CHistoryDlg::OnDpiChanged>(),
        MessageEntry<WM_DESTROY, &CHistoryDlg::OnDestroy>(),
        CommandEntry<IDC_HISTORY_5MIN, &CHistoryDlg::OnFiveMinutes>(),
        CommandEntry<IDC_HISTORY_1H, &CHistoryDlg::OnOneHour>(),
        CommandEntry<IDC_HISTORY_24H, &CHistoryDlg::OnOneDay>(),
        CommandEntry<IDC_HISTORY_RESET, &CHistoryDlg::OnReset>(),
    };
    static const MessageMap map{CDialog::GetThisMessageMap(), entries};
    return &map;
}

bool CHistoryDlg::Open(CWnd* owner, TimeMs now) {
    // The list view class must be registered before the template that holds the table can be
    // created.
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    // Registered before Create for the same reason: the template names the plots' window class.
    CHistoryPlots::RegisterWindowClass();
    // Set before Create, because OnInitDialog, which runs inside Create, shows the state at m_now.
    m_now = now;
    if (!Create(IDD, owner)) {
        return false;
    }
    ShowWindow(SW_SHOW);
    return true;
}

BOOL CHistoryDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_plots.Attach(GetDlgItem(IDC_HISTORY_PLOTS));
    m_table.Attach(GetDlgItem(IDC_HISTORY_STATS));
    ::CheckRadioButton(m_hWnd, IDC_HISTORY_5MIN, IDC_HISTORY_24H, IDC_HISTORY_5MIN);
    if (m_settingsFile != nullptr) {
        if (const auto rect = KeptWindowRect(*m_settingsFile, kPlacementSection)) {
            PlaceWindow(m_hWnd, *rect);
        }
    }
    // Laid out once from the client size as it stands after any restored placement, so the
    // controls start in their places.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    Layout(client.right, client.bottom);
    Follow(m_now);
    return TRUE;
}

void CHistoryDlg::BringToFront() {
    if (IsIconic()) {
        ShowWindow(SW_RESTORE);
    }
    ::SetForegroundWindow(m_hWnd);
    ::BringWindowToTop(m_hWnd);
}

void CHistoryDlg::Follow(TimeMs now) {
    m_now = now;
    // The table is filled first; Layout measures the table's rows.
    m_table.Show(m_session.Stats());
    ShowPlotsOrWhyNot();
    m_plots.Show(m_now, m_span);
}

void CHistoryDlg::ShowPlotsOrWhyNot() {
    // No latest reading means there is nothing to plot yet.
    const bool readings = m_session.Latest().has_value();
    const HWND why = GetDlgItem(IDC_HISTORY_EMPTY);
    if (!readings) {
        ::SetWindowTextW(why, WideFromGbk(ShownText(m_session.HasPortAccess() ? kNoReadingsYetText
                                                                              : kNoPortAccessText))
                                  .c_str());
    }
    ::ShowWindow(GetDlgItem(IDC_HISTORY_PLOTS), readings ? SW_SHOW : SW_HIDE);
    ::ShowWindow(why, readings ? SW_HIDE : SW_SHOW);
}

void CHistoryDlg::OnCancel() {
    // A modeless window is destroyed rather than ended; IsOpen turns false once m_hWnd is cleared.
    DestroyWindow();
}

void CHistoryDlg::OnDestroy() {
    // Saved here while the window still exists, so its final rectangle can be read.
    if (m_settingsFile != nullptr) {
        // A place that cannot be kept is not worth a message.
        KeepWindowRect(*m_settingsFile, kPlacementSection, m_hWnd);
    }
    CWnd::OnDestroy();
}

void CHistoryDlg::OnSize(UINT, int cx, int cy) {
    Layout(cx, cy);
}

void CHistoryDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
    // The smallest client area is given in dialog units; it is mapped to pixels, then grown by the
    // frame that the current styles give (no menu), so the limit applies to the whole window.
    RECT window = DialogRect(0, 0, kMinClientWidth, kMinClientHeight);
    ::AdjustWindowRectEx(&window, static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)));
    info->ptMinTrackSize = {window.right - window.left, window.bottom - window.top};
}

void CHistoryDlg::OnFiveMinutes() {
    ShowSpan(kSpanButtons[0].span);
}

void CHistoryDlg::OnOneHour() {
    ShowSpan(kSpanButtons[1].span);
}

void CHistoryDlg::OnOneDay() {
    ShowSpan(kSpanButtons[2].span);
}

void CHistoryDlg::ShowSpan(TimeMs span) {
    // Only the plots depend on the span; the table is left as it is.
    m_span = span;
    m_plots.Show(m_now, m_span);
}

void CHistoryDlg::OnReset() {
    // Only the statistics are reset, so only the table is redrawn; the plotted history is kept.
    m_session.ResetStatistics();
    m_table.Show(m_session.Stats());
}

// MapDialogRect scales by the dialog's own font, so the result follows the font and the scale.
RECT CHistoryDlg::DialogRect(int left, int top, int right, int bottom) const {
    RECT rect{left, top, right, bottom};
    ::MapDialogRect(m_hWnd, &rect);
    return rect;
}

// Top to bottom: the plots take what the button row and the table leave.
void CHistoryDlg::Layout(int cx, int cy) {
    const HWND table = GetDlgItem(IDC_HISTORY_STATS);
    // One mapping converts both values: the left edge carries the margin and the top carries the
    // row height.
    const RECT units = DialogRect(kMargin, kButtonRowHeight, 0, 0);
    const int margin = units.left;
    const int rowHeight = units.top;
    RECT row{};
    // The height of row 0 stands for every row.
    ListView_GetItemRect(table, 0, &row, LVIR_BOUNDS);
    RECT client{};
    ::GetClientRect(table, &client);
    // The table's border thickness: its outer height minus its client height.
    const int frame = SizeOf(table).cy - client.bottom;
    const int headerHeight = SizeOf(ListView_GetHeader(table)).cy;
    // Sized to show every sensor row with no scroll bar, e.g. a 4 px frame, a 24 px header and 19
    // px rows give 4 + 24 + kSensorCount × 19 + 2.
    const int tableHeight =
        frame + headerHeight + kSensorCount * (row.bottom - row.top) + kTableSlack;
    // Bottom-up: with cy 500, margin 6, row height 21 and a table of 182, the table starts at 312,
    // the button row at 285 and the plots end at 279.
    const int tableTop = cy - margin - tableHeight;
    const int rowTop = tableTop - margin - rowHeight;

    // The plots and the explanation share one rectangle; ShowPlotsOrWhyNot keeps just one of them
    // visible.
    const RECT plots{margin, margin, cx - margin, rowTop - margin};
    MoveControl(GetDlgItem(IDC_HISTORY_PLOTS), plots);
    MoveControl(GetDlgItem(IDC_HISTORY_EMPTY), plots);
    int x = margin;
    // Each button keeps its template width and moves only.
    for (const SpanButton& button : kSpanButtons) {
        const HWND control = GetDlgItem(button.id);
        const int width = SizeOf(control).cx;
        MoveControl(control, {x, rowTop, x + width, rowTop + rowHeight});
        x += width + margin;
    }
    const HWND reset = GetDlgItem(IDC_HISTORY_RESET);
    const int resetWidth = SizeOf(reset).cx;
    // Reset sits alone at the right end of the button row.
    MoveControl(reset, {cx - margin - resetWidth, rowTop, cx - margin, rowTop + rowHeight});
    MoveControl(table, {margin, tableTop, cx - margin, tableTop + tableHeight});
    // Run after the table has its new width, so the columns fill it.
    m_table.FitColumns();
}

// The system suggests a window rectangle for the new scale; every child is repainted so nothing is
// left drawn at the old scale.
void CHistoryDlg::OnDpiChanged(UINT, const RECT* suggested) {
    ::SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}
