/*
 * A modal about box: its message map adds nothing to CDialog's, and RunAboutBox blocks until it
 * closes.
 */
#include "ui/AboutDlg.h"

const MessageMap* CAboutDlg::GetMessageMap() const {
    static const MessageMap map{CDialog::GetThisMessageMap(), {}};
    return &map;
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

void RunAboutBox() {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
}
