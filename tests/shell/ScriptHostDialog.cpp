/*
 * Runs a script as the dialog's first queued message. OnInitDialog posts kRunScript, and
 * WindowProc calls the script when that message arrives. It then posts a cancel command, so
 * DoModal returns.
 */
#include "ScriptHostDialog.h"

#include "framework/CWinApp.h"

namespace {

constexpr UINT kRunScript = WM_APP + 2;

} // namespace

INT_PTR ScriptHostDialog::Run(std::function<void()> script) {
    m_script = std::move(script);
    AfxGetApp()->m_pMainWnd = this;
    return DoModal();
}

BOOL ScriptHostDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    PostMessage(kRunScript);
    return TRUE;
}

LRESULT ScriptHostDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunScript) {
        return CDialog::WindowProc(message, wParam, lParam);
    }
    m_script();
    // Posted rather than sent, so any messages the script queued are handled before the cancel.
    PostMessage(WM_COMMAND, IDCANCEL);
    return 0;
}
