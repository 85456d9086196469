#include "ui/about/AboutDlg.h"

const MessageMap* CAboutDlg::GetMessageMap() const {
    static const MessageMap map{CDialog::GetThisMessageMap(), {}};
    return &map;
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

// F1 inside the box asks for help again; one box at a time keeps the main window disabled until
// the last one closes.
void RunAboutBox() {
    static bool running = false;
    if (running) {
        return;
    }
    running = true;
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
    running = false;
}
