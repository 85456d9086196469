#pragma once

#include "framework/CWnd.h"

#include <windows.h>

#include <functional>
#include <utility>

// Runs a script once on the first visible window of dialog class `Dialog` the thread shows, from
// a timer of its own once that window's loop runs; cancels the window afterwards if the script
// left it open. One script of a class at a time; scripts of different classes may nest.
template <class Dialog> class WindowScript {
public:
    using Script = std::function<void(HWND)>;
    static constexpr UINT kLookPeriodMs = 20;

    explicit WindowScript(Script script) : m_script(std::move(script)) {
        s_running = this;
        m_timer = SetTimer(nullptr, 0, kLookPeriodMs, &Look);
    }
    ~WindowScript() {
        KillTimer(nullptr, m_timer);
        s_running = nullptr;
    }
    WindowScript(const WindowScript&) = delete;
    WindowScript& operator=(const WindowScript&) = delete;

    bool ran = false;

private:
    static BOOL CALLBACK Find(HWND hwnd, LPARAM found) {
        if (dynamic_cast<Dialog*>(CWnd::FromHandlePermanent(hwnd)) != nullptr &&
            IsWindowVisible(hwnd)) {
            *reinterpret_cast<HWND*>(found) = hwnd;
        }
        return TRUE;
    }

    static void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD) {
        WindowScript* self = s_running;
        HWND window = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &Find, reinterpret_cast<LPARAM>(&window));
        if (self == nullptr || self->ran || window == nullptr) {
            return;
        }
        self->ran = true;
        KillTimer(nullptr, self->m_timer);
        self->m_script(window);
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }

    static inline WindowScript* s_running = nullptr;
    Script m_script;
    UINT_PTR m_timer;
};
