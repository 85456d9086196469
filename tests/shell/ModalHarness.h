#pragma once

#include "ScriptHost.h"
#include "framework/WindowText.h"
#include "ui/main/SorvaneDlg.h"

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Dispatches this thread's messages until `done` holds or `timeoutMs` passes; false on timeout.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Dispatches this thread's messages for `milliseconds`.
void PumpFor(DWORD milliseconds);

std::wstring ClassName(HWND hwnd);

// The main dialog as a script host; the script gets the dialog. It starts without the refresh
// timer, so that ticks come only from Tick(), unless the test asks for the timer.
class ScriptedDialog : public ScriptHost<CSorvaneDlg> {
public:
    using Script = std::function<void(ScriptedDialog&)>;
    using CSorvaneDlg::OnCmdMsg;
    using ScriptHost::ScriptHost;

    // Makes the dialog the main window (as the application does) and runs it modally.
    INT_PTR Run(Script script);
    // Keeps the refresh timer that the dialog starts, as the program runs it.
    void WithRefreshTimer() { m_refreshTimer = true; }
    std::wstring BoxText(int id) const { return WindowTextOf(GetDlgItem(id)); }
    void Tick() { SendMessage(WM_TIMER, IDT_REFRESH); }

    int pushes = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    bool m_refreshTimer = false;
};

// Looks at every window of this thread on a short timer while it exists.
class ThreadWindowWatch {
public:
    ThreadWindowWatch(const ThreadWindowWatch&) = delete;
    ThreadWindowWatch& operator=(const ThreadWindowWatch&) = delete;

protected:
    ThreadWindowWatch();
    virtual ~ThreadWindowWatch();

    virtual void Visit(HWND hwnd) = 0;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD);
    static BOOL CALLBACK VisitWindow(HWND hwnd, LPARAM watch);

    UINT_PTR m_timer;
};

// Closes every message box the thread shows while it exists, recording what each one said.
class MessageBoxCloser : public ThreadWindowWatch {
public:
    struct Box {
        HWND owner;
        std::wstring caption;
        std::wstring text;
    };

    std::vector<Box> boxes;

protected:
    void Visit(HWND hwnd) override;
};

// Cancels every about box the thread shows while it exists, once each, recording its window and
// caption; `look`, when given, sees each box first.
class AboutBoxCloser : public ThreadWindowWatch {
public:
    struct Box {
        HWND hwnd;
        std::wstring caption;
    };

    explicit AboutBoxCloser(std::function<void(HWND)> look = {}) : m_look(std::move(look)) {}

    std::vector<Box> boxes;

protected:
    void Visit(HWND hwnd) override;

private:
    std::function<void(HWND)> m_look;
};
