#pragma once

#include "framework/CDialog.h"
#include "framework/CWinApp.h"
#include "res/resource.h"

#include <windows.h>

#include <functional>
#include <utility>

// The messages a script host posts to itself.
inline constexpr UINT kRunScriptMessage = WM_APP + 1;
inline constexpr UINT kEndScriptMessage = WM_APP + 2;

// A dialog that runs a test script inside its own modal loop, right after initialisation, as the
// application's main window. Whatever the script does, the dialog is ended afterwards with
// kScriptEnded, so a run always ends; an exit that the script set off ends it first, with its
// own code.
template <class Base> class ScriptHost : public Base {
public:
    static constexpr INT_PTR kScriptEnded = 0x5C;

    using Base::Base;

    INT_PTR Run(std::function<void()> script) {
        m_script = std::move(script);
        AfxGetApp()->m_pMainWnd = this;
        return this->DoModal();
    }

protected:
    BOOL OnInitDialog() override {
        const BOOL result = Base::OnInitDialog();
        this->PostMessage(kRunScriptMessage);
        return result;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case kRunScriptMessage:
            m_script();
            this->PostMessage(kEndScriptMessage, kEndRounds);
            return 0;
        case kEndScriptMessage:
            // Goes to the back of the queue again first, behind whatever the messages the script
            // posted post in turn (WM_CLOSE posts IDCANCEL).
            if (wParam > 0) {
                this->PostMessage(kEndScriptMessage, wParam - 1);
            } else {
                this->EndDialog(kScriptEnded);
            }
            return 0;
        default:
            return Base::WindowProc(message, wParam, lParam);
        }
    }

private:
    static constexpr WPARAM kEndRounds = 3;

    std::function<void()> m_script;
};

// A plain dialog as the script host, on the main dialog's template unless told otherwise.
class ScriptHostDialog : public ScriptHost<CDialog> {
public:
    explicit ScriptHostDialog(UINT nIDTemplate = IDD_MAIN_DIALOG) : ScriptHost(nIDTemplate) {}
};
