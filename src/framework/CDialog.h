#pragma once

#include "framework/CWnd.h"

// A dialog built from a dialog template resource: modal (DoModal) or modeless (Create).
class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
        : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

    // Runs the dialog until EndDialog; returns its end code, or -1 when it could not be created.
    virtual INT_PTR DoModal();
    // Creates the dialog as a modeless window owned by `pParentWnd`, which ends with
    // DestroyWindow; FALSE when it could not be created. The modal loops it runs beside hand it
    // its dialog keys (Tab, Enter, Escape, the arrows).
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    // Pushes the members into the controls. TRUE lets the dialog manager set the focus.
    virtual BOOL OnInitDialog();

protected:
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap();
    // Commands this dialog does not handle go on to the application, when their ids are its.
    BOOL OnCmdMsg(UINT id, CmdCode code, void* extra) override;

    // Pulls the controls into the members and ends the dialog with IDOK if that succeeded.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL.
    virtual void OnCancel();
    // F1: the help command goes to the application.
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Gives a modeless dialog the dialog keys meant for it while another dialog's loop runs.
    static LRESULT CALLBACK ModelessKeysFilter(int code, WPARAM wParam, LPARAM lParam);
    // Centres the new window, then runs OnInitDialog.
    BOOL HandleInitDialog();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    bool m_bModeless = false;
};
