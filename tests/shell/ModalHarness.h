#pragma once

#include "ui/SorvaneDlg.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Dispatches this thread's messages until `done` holds or `timeoutMs` passes; false on timeout.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Dispatches this thread's messages for `milliseconds`.
void PumpFor(DWORD milliseconds);

std::wstring WindowText(HWND hwnd);
std::wstring ClassName(HWND hwnd);

// A main dialog that runs a test script inside its own modal loop, right after initialisation.
// Whatever the script does, the dialog is ended afterwards with kScriptEnded, so a run always
// ends; an exit that the script set off ends it first, with its own code.
class ScriptedDialog : public CSorvaneDlg {
public:
    static constexpr INT_PTR kScriptEnded = 0x5C;

    using Script = std::function<void(ScriptedDialog&)>;
    using CSorvaneDlg::CSorvaneDlg;
    using CSorvaneDlg::OnCmdMsg;

    // Makes the dialog the main window (as the application does) and runs it modally.
    INT_PTR Run(Script script);
    std::wstring BoxText(int id) const { return WindowText(GetDlgItem(id)); }
    void Tick() { SendMessage(WM_TIMER, IDT_REFRESH); }

    int pushes = 0;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    Script m_script;
};

// Closes every message box the thread shows while it exists, recording what each one said.
class MessageBoxCloser {
public:
    struct Box {
        HWND owner;
        std::wstring caption;
        std::wstring text;
    };

    MessageBoxCloser();
    ~MessageBoxCloser();
    MessageBoxCloser(const MessageBoxCloser&) = delete;
    MessageBoxCloser& operator=(const MessageBoxCloser&) = delete;

    std::vector<Box> boxes;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD);
    static BOOL CALLBACK CloseIfMessageBox(HWND hwnd, LPARAM);

    UINT_PTR m_timer;
};
