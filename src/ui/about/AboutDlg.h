#pragma once

#include "framework/CDialog.h"
#include "res/resource.h"

// The instructions box: the edition line, the instructions and disclaimer, and the credits.
class CAboutDlg : public CDialog {
public:
    enum { IDD = IDD_ABOUTBOX };

    CAboutDlg() : CDialog(IDD) {}

protected:
    const MessageMap* GetMessageMap() const override;
    void DoDataExchange(CDataExchange* pDX) override;
};

// Shows a new instructions box modally, owned by the main window, unless one is open already;
// how it ended does not matter.
void RunAboutBox();
