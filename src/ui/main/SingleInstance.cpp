#include "ui/main/SingleInstance.h"

namespace {

// Local\: per logon session, so that another user's program is no obstacle.
constexpr const wchar_t* kMutexName = L"Local\\Sorvane.WindowProgram";
// A window property (kept by the window manager, readable from any process).
constexpr const wchar_t* kMainWindowProperty = L"Sorvane.MainWindow";
constexpr const wchar_t* kShowRequestName = L"Sorvane.ShowMainWindow";
constexpr DWORD kFindPollMs = 100;

BOOL CALLBACK FindMarked(HWND hwnd, LPARAM found) {
    if (::GetPropW(hwnd, kMainWindowProperty) != nullptr) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

SingleInstance::~SingleInstance() {
    if (m_mutex != nullptr) {
        ::CloseHandle(m_mutex);
    }
}

bool SingleInstance::Claim() {
    m_mutex = ::CreateMutexW(nullptr, FALSE, kMutexName);
    // Without a mutex (no rights to it) the program runs rather than refusing to start.
    return m_mutex == nullptr || ::GetLastError() != ERROR_ALREADY_EXISTS;
}

bool SingleInstance::ForwardToFirst(DWORD waitMs) {
    HWND first = nullptr;
    const DWORD start = ::GetTickCount();
    while (::EnumWindows(&FindMarked, reinterpret_cast<LPARAM>(&first)) && first == nullptr) {
        if (::GetTickCount() - start >= waitMs) {
            return false;
        }
        ::Sleep(kFindPollMs);
    }
    if (first == nullptr) {
        return false;
    }
    // The first start may take the foreground: this start holds it as the one just started.
    DWORD process = 0;
    ::GetWindowThreadProcessId(first, &process);
    ::AllowSetForegroundWindow(process);
    return ::PostMessageW(first, ShowRequestMessage(), 0, 0) != FALSE;
}

void SingleInstance::MarkMainWindow(HWND mainWindow) {
    ::SetPropW(mainWindow, kMainWindowProperty, reinterpret_cast<HANDLE>(1));
}

void SingleInstance::UnmarkMainWindow(HWND mainWindow) {
    ::RemovePropW(mainWindow, kMainWindowProperty);
}

UINT SingleInstance::ShowRequestMessage() {
    static const UINT message = ::RegisterWindowMessageW(kShowRequestName);
    return message;
}
