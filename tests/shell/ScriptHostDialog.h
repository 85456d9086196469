#pragma once

#include "framework/CDialog.h"
#include "res/resource.h"

#include <functional>

// A dialog that runs a test script inside its own modal loop, right after initialisation, as the
// application's main window. Whatever the script does, the dialog is cancelled afterwards, so a
// run always ends.
class ScriptHostDialog : public CDialog {
public:
    explicit ScriptHostDialog(UINT nIDTemplate = IDD_MAIN_DIALOG) : CDialog(nIDTemplate) {}

    INT_PTR Run(std::function<void()> script);

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::function<void()> m_script;
};
