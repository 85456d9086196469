#pragma once

#include <windows.h>

#include <string>

class CWnd;

// One run of a window's data exchange: a push of the members into the controls, or a pull of
// the controls' texts back into the members. A pull stops at its first failure.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_pDlgWnd(pDlgWnd), m_bSaveAndValidate(bSaveAndValidate) {}

    // Marks the pull failed and puts the focus on the control that failed.
    void Fail(int nIDC);

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    BOOL m_bFailed = FALSE;
};

// Binds control `nIDC`'s text to a decimal integer.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
// Binds control `nIDC`'s text to a GBK string.
void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);
