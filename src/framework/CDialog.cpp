#include "framework/CDialog.h"

#include "framework/CWinApp.h"
#include "framework/MessageMapEntries.h"
#include "framework/TextLanguage.h"

namespace {

// Command ids that the application's own map may handle.
constexpr UINT kFirstAppCommand = 0x8000;
constexpr UINT kLastAppCommand = 0xEFFF;

} // namespace

const MessageMap* CDialog::GetThisMessageMap() {
    static constexpr MessageMapEntry entries[] = {
        MessageEntry<WM_INITDIALOG, &CDialog::HandleInitDialog>(),
        MessageEntry<WM_HELP, &CDialog::OnHelpInfo>(),
        CommandEntry<IDOK, &CDialog::OnOK>(),
        CommandEntry<IDCANCEL, &CDialog::OnCancel>(),
    };
    static const MessageMap map{nullptr, entries};
    return &map;
}

INT_PTR CDialog::DoModal() {
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    const CWnd* mainWnd = AfxGetMainWnd();
    if (owner == nullptr && mainWnd != nullptr && mainWnd != this) {
        owner = mainWnd->m_hWnd;
    }
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate), owner,
                           &DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    // Installed with the first modeless dialog and kept; it passes everything on while none
    // exists.
    static const HHOOK keysFilter =
        SetWindowsHookExW(WH_MSGFILTER, &ModelessKeysFilter, nullptr, GetCurrentThreadId());
    static_cast<void>(keysFilter);
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    m_bModeless = true;
    const HWND owner = pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr;
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nIDTemplate), owner,
                              &DialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

// A dialog's modal loop offers every message to the thread's message filters before its own
// dialog keys; a key meant for a modeless dialog is handled there as that dialog's.
LRESULT CALLBACK CDialog::ModelessKeysFilter(int code, WPARAM wParam, LPARAM lParam) {
    static bool handling = false; // IsDialogMessage asks the filters again
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && !handling && msg->message >= WM_KEYFIRST &&
        msg->message <= WM_KEYLAST) {
        const HWND root = ::GetAncestor(msg->hwnd, GA_ROOT);
        const auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(root));
        if (dialog != nullptr && dialog->m_bModeless) {
            handling = true;
            const BOOL handled = ::IsDialogMessageW(root, msg);
            handling = false;
            if (handled) {
                return TRUE;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Every later message reaches the dialog through its subclassed window procedure.
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->SubclassWindow(hwnd);
    return dialog->Dispatch(message, wParam, lParam);
}

BOOL CDialog::HandleInitDialog() {
    ShowWindowTexts(m_hWnd);
    CenterWindow();
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    ::EndDialog(m_hWnd, nResult);
}

void CDialog::OnOK() {
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnHelpInfo(HELPINFO*) {
    SendMessage(WM_COMMAND, ID_HELP);
    return TRUE;
}

BOOL CDialog::OnCmdMsg(UINT id, CmdCode code, void* extra) {
    if (CWnd::OnCmdMsg(id, code, extra)) {
        return TRUE;
    }
    CWinApp* app = AfxGetApp();
    return id >= kFirstAppCommand && id <= kLastAppCommand && app != nullptr &&
           app->OnCmdMsg(id, code, extra);
}
