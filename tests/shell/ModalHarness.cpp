/*
 * Helpers for running the main dialog under a script and for dealing with the windows it opens.
 * PumpUntil checks a condition, waits up to 20 ms for input, then dispatches everything queued,
 * until the condition holds or time runs out. ScriptedDialog removes the refresh timer after
 * initialisation unless asked to keep it, and counts each data exchange that loads the controls. A
 * ThreadWindowWatch starts a thread timer and registers itself under the timer's id; each tick
 * enumerates this thread's top-level windows and passes each one to the subclass's Visit, which
 * closes message boxes or about boxes by posting a command to them.
 */
#include "ModalHarness.h"

#include "framework/CDataExchange.h"
#include "ui/about/AboutDlg.h"

#include <map>

namespace {

// A thread timer fires only when its WM_TIMER message is dispatched, so watches act only while
// some loop on this thread is dispatching messages, such as PumpUntil or a modal dialog's loop.
constexpr UINT kWatchPeriodMs = 20;
// Marks a box already told to close; the mark goes with the window.
constexpr const wchar_t* kClosingMark = L"ModalHarness.Closing";

// The watch of each running thread timer.
std::map<UINT_PTR, ThreadWindowWatch*> g_watches;

// Drains every queued message for the thread, whatever window it is for, so timers and posted
// commands are handled as well as input.
void DispatchPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // The subtraction is unsigned DWORD arithmetic, so the elapsed time stays right when
        // GetTickCount wraps. The condition is checked before the time, so a condition that is met
        // just at the timeout still returns true.
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        // With no handles this returns when input arrives or after 20 ms, so the condition is
        // checked again at least that often.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        DispatchPending();
    }
    return true;
}

void PumpFor(DWORD milliseconds) {
    // The condition never holds, so this always runs for the full time and ignores the false
    // result.
    PumpUntil([] { return false; }, milliseconds);
}

std::wstring ClassName(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

INT_PTR ScriptedDialog::Run(Script script) {
    return ScriptHost::Run([this, script = std::move(script)] { script(*this); });
}

BOOL ScriptedDialog::OnInitDialog() {
    const BOOL result = ScriptHost::OnInitDialog();
    // The check is made once, during initialisation, so WithRefreshTimer has an effect only if it
    // is called before Run.
    if (!m_refreshTimer) {
        KillTimer(IDT_REFRESH);
    }
    return result;
}

void ScriptedDialog::DoDataExchange(CDataExchange* pDX) {
    // Counts only the direction that loads values into the controls (m_bSaveAndValidate false);
    // saving and validating passes are not counted.
    pushes += pDX->m_bSaveAndValidate ? 0 : 1;
    CSorvaneDlg::DoDataExchange(pDX);
}

// With a null window, SetTimer picks a new id, and that id is the key under which the watch is
// registered.
ThreadWindowWatch::ThreadWindowWatch() : m_timer(SetTimer(nullptr, 0, kWatchPeriodMs, &Tick)) {
    g_watches[m_timer] = this;
}

ThreadWindowWatch::~ThreadWindowWatch() {
    KillTimer(nullptr, m_timer);
    g_watches.erase(m_timer);
}

void CALLBACK ThreadWindowWatch::Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    const auto found = g_watches.find(timer);
    if (found != g_watches.end()) {
        EnumThreadWindows(GetCurrentThreadId(), &VisitWindow,
                          reinterpret_cast<LPARAM>(found->second));
    }
}

BOOL CALLBACK ThreadWindowWatch::VisitWindow(HWND hwnd, LPARAM watch) {
    reinterpret_cast<ThreadWindowWatch*>(watch)->Visit(hwnd);
    // Returning TRUE continues the enumeration, so every window of the thread is visited on each
    // tick.
    return TRUE;
}

// A message box is a visible dialog-class window that none of our CWnds is attached to.
void MessageBoxCloser::Visit(HWND hwnd) {
    // A box can survive several ticks before the posted IDOK is handled. The closing mark skips it
    // on those ticks, so each box is recorded only once. Windows with a permanent CWnd are the
    // program's own dialogs and are left alone.
    if (ClassName(hwnd) != L"#32770" || !IsWindowVisible(hwnd) ||
        CWnd::FromHandlePermanent(hwnd) != nullptr || GetPropW(hwnd, kClosingMark) != nullptr) {
        return;
    }
    // The caption is the box's window text; the message is made by joining the text of every
    // Static child, in z order.
    Box box{GetWindow(hwnd, GW_OWNER), WindowTextOf(hwnd), {}};
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == L"Static") {
            box.text += WindowTextOf(child);
        }
    }
    boxes.push_back(box);
    // The mark is set before the command is posted, so a tick that comes before the box closes
    // does not record it a second time.
    SetPropW(hwnd, kClosingMark, hwnd);
    // The command is posted rather than sent, so the box closes inside its own modal loop after
    // the enumeration has returned.
    PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
}

void AboutBoxCloser::Visit(HWND hwnd) {
    // About boxes are recognised by their MFC object. A repeat is caught only against the last
    // recorded box, so the same window seen again is skipped, while a box opened again with a new
    // window is recorded again.
    if (dynamic_cast<CAboutDlg*>(CWnd::FromHandlePermanent(hwnd)) == nullptr ||
        !IsWindowVisible(hwnd) || (!boxes.empty() && boxes.back().hwnd == hwnd)) {
        return;
    }
    // The look callback runs before the cancel is posted, so it sees the box still open.
    if (m_look) {
        m_look(hwnd);
    }
    boxes.push_back({hwnd, WindowTextOf(hwnd)});
    PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
}
