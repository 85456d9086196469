#include "ModalHarness.h"

#include "app/Sorvane.h"
#include "framework/CDataExchange.h"

#include <map>

namespace {

constexpr UINT kRunScript = WM_APP + 1;
constexpr UINT kEndScripted = WM_APP + 2;
constexpr WPARAM kEndRounds = 3;
constexpr UINT kCloserPeriodMs = 20;
// Marks a box already told to close; the mark goes with the window.
constexpr const wchar_t* kClosingMark = L"ModalHarness.Closing";

// The closer of each running thread timer.
std::map<UINT_PTR, MessageBoxCloser*> g_closers;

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
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        DispatchPending();
    }
    return true;
}

void PumpFor(DWORD milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

std::wstring WindowText(HWND hwnd) {
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    return text;
}

std::wstring ClassName(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

INT_PTR ScriptedDialog::Run(Script script) {
    m_script = std::move(script);
    theApp.m_pMainWnd = this;
    return DoModal();
}

BOOL ScriptedDialog::OnInitDialog() {
    const BOOL result = CSorvaneDlg::OnInitDialog();
    PostMessage(kRunScript);
    return result;
}

LRESULT ScriptedDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kRunScript:
        m_script(*this);
        PostMessage(kEndScripted, kEndRounds);
        return 0;
    case kEndScripted:
        // Goes to the back of the queue again first, behind whatever the messages the script
        // posted post in turn (WM_CLOSE posts IDCANCEL).
        if (wParam > 0) {
            PostMessage(kEndScripted, wParam - 1);
        } else {
            EndDialog(kScriptEnded);
        }
        return 0;
    default:
        return CSorvaneDlg::WindowProc(message, wParam, lParam);
    }
}

void ScriptedDialog::DoDataExchange(CDataExchange* pDX) {
    pushes += pDX->m_bSaveAndValidate ? 0 : 1;
    CSorvaneDlg::DoDataExchange(pDX);
}

MessageBoxCloser::MessageBoxCloser() : m_timer(SetTimer(nullptr, 0, kCloserPeriodMs, &Tick)) {
    g_closers[m_timer] = this;
}

MessageBoxCloser::~MessageBoxCloser() {
    KillTimer(nullptr, m_timer);
    g_closers.erase(m_timer);
}

void CALLBACK MessageBoxCloser::Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    const auto found = g_closers.find(timer);
    if (found == g_closers.end()) {
        return;
    }
    MessageBoxCloser* closer = found->second;
    EnumThreadWindows(GetCurrentThreadId(), &CloseIfMessageBox, reinterpret_cast<LPARAM>(closer));
}

// A message box is a visible dialog-class window that none of our CWnds is attached to.
BOOL CALLBACK MessageBoxCloser::CloseIfMessageBox(HWND hwnd, LPARAM closerParam) {
    auto* closer = reinterpret_cast<MessageBoxCloser*>(closerParam);
    if (ClassName(hwnd) != L"#32770" || !IsWindowVisible(hwnd) ||
        CWnd::FromHandlePermanent(hwnd) != nullptr || GetPropW(hwnd, kClosingMark) != nullptr) {
        return TRUE;
    }
    Box box{GetWindow(hwnd, GW_OWNER), WindowText(hwnd), {}};
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == L"Static") {
            box.text += WindowText(child);
        }
    }
    closer->boxes.push_back(box);
    SetPropW(hwnd, kClosingMark, hwnd);
    PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
    return TRUE;
}
