#pragma once

#include "framework/CWinApp.h"

// The application: runs the main dialog and ends when it ends.
class CSorvaneApp : public CWinApp {
public:
    BOOL InitInstance() override;

protected:
    const MessageMap* GetMessageMap() const override;

    // F1 in the main dialog.
    void OnHelp();
};

extern CSorvaneApp theApp;
