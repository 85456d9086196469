#pragma once

#include "framework/CCmdTarget.h"
#include "framework/CString.h"

#include <windows.h>

class CWnd;

// The application object: exactly one exists, constructed before the program starts.
class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;

    // Starts the application; TRUE runs a message loop afterwards, FALSE ends the program.
    virtual BOOL InitInstance() { return TRUE; }
    // Ends an application whose InitInstance returned FALSE; the process's exit code.
    virtual int ExitInstance() { return m_nExitCode; }
    // The shared icon resource `id` at the system's standard icon size.
    HICON LoadIcon(UINT id) const;
    // Three-dimensional control drawing is the platform's own; there is nothing to turn on.
    static BOOL Enable3dControlsStatic() { return TRUE; }

    CWnd* m_pMainWnd = nullptr;
    // Shown as the caption of message boxes: string 0xE000, else the executable's name.
    CString m_pszAppName;
    LPWSTR m_lpCmdLine = nullptr;
    // What ExitInstance returns: 0 unless start-up failed.
    int m_nExitCode = 0;

protected:
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap();
};

// The framework's help command, sent for F1.
inline constexpr UINT ID_HELP = 0xE146;

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Dialogs host no ActiveX controls; there is nothing to turn on.
inline void AfxEnableControlContainer() {}

// The program's start: runs the application object's InitInstance.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
