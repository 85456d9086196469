#include "ui/main/TrayIcon.h"

#include "framework/CMenu.h"
#include "framework/CWinApp.h"
#include "framework/CWnd.h"
#include "framework/Gbk.h"
#include "framework/TextLanguage.h"
#include "ui/main/ProfileMenu.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char kTrayTip[] = "翎川主板监控软件";
constexpr UINT kTrayFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
constexpr int kTrayMenuPopup = 0;

static_assert(sizeof(kTrayTip) == 17, "the tip is 16 GBK bytes");
static_assert(NOTIFYICONDATAA_V1_SIZE == (sizeof(void*) == 8 ? 104 : 88));
static_assert(NOTIFYICONDATAW_V1_SIZE == (sizeof(void*) == 8 ? 168 : 152));
static_assert(kTrayFlags == 7);

// The shell runs with fewer rights than a program that may reach the ports; its restart
// announcement must be let through to the dialog explicitly. Looked up at run time: systems
// before this filter existed deliver the message anyway.
void AllowTaskbarCreated(HWND dialog) {
    using ChangeFilterFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    const auto changeFilter = reinterpret_cast<ChangeFilterFn>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
    if (changeFilter != nullptr) {
        changeFilter(dialog, TrayIcon::TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
    }
}

BOOL NotifyShell(DWORD message, const NOTIFYICONDATAA& record) {
    NOTIFYICONDATAW wide{};
    wide.cbSize = NOTIFYICONDATAW_V1_SIZE;
    wide.hWnd = record.hWnd;
    wide.uID = record.uID;
    wide.uFlags = record.uFlags;
    wide.uCallbackMessage = record.uCallbackMessage;
    wide.hIcon = record.hIcon;
    const std::wstring tip = WideFromGbk(ShownText(record.szTip));
    const std::size_t length = std::min(tip.size(), std::size(wide.szTip) - 1);
    std::copy_n(tip.begin(), length, wide.szTip);
    return Shell_NotifyIconW(message, &wide);
}

} // namespace

bool TrayIcon::Add(HWND dialog) {
    m_nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
    m_nid.hWnd = dialog;
    m_nid.uFlags = kTrayFlags;
    m_nid.uCallbackMessage = WM_TRAY_NOTIFY;
    std::copy(std::begin(kTrayTip), std::end(kTrayTip), m_nid.szTip);
    m_nid.uID = kTrayIconId;
    m_bAdded = true;
    AllowTaskbarCreated(dialog);
    m_bInTray = Register();
    return m_bInTray;
}

// The shell keeps its own copy of the image, so the loaded copy lives only for the call. The
// notification area shows small icons, at the size the system gives them at its scale.
bool TrayIcon::Register() {
    m_nid.hIcon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    // A shell that only rebuilt its taskbar may still hold the icon.
    const bool added = NotifyShell(NIM_ADD, m_nid) || NotifyShell(NIM_MODIFY, m_nid);
    if (m_nid.hIcon != nullptr) {
        DestroyIcon(m_nid.hIcon);
    }
    return added;
}

void TrayIcon::Remove() {
    if (m_bAdded) {
        NotifyShell(NIM_DELETE, m_nid);
        m_bAdded = false;
    }
}

UINT TrayIcon::TaskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

bool TrayIcon::OnTaskbarCreated(UINT message) {
    if (message == 0 || message != TaskbarCreatedMessage()) {
        return false;
    }
    if (m_bAdded) {
        m_bInTray = Register();
    }
    return true;
}

void ShowTrayMenu(const std::vector<std::string>& profiles) {
    CMenu menu;
    menu.LoadMenu(IDR_TRAY_MENU);
    CMenu* popup = menu.GetSubMenu(kTrayMenuPopup);
    CWnd* owner = AfxGetMainWnd();
    if (popup != nullptr && !profiles.empty()) {
        AddProfileMenu(*popup, profiles);
    }
    if (popup != nullptr && owner != nullptr) {
        POINT cursor{};
        GetCursorPos(&cursor);
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, cursor.x, cursor.y, owner->m_hWnd);
    }
    menu.DestroyMenu();
}
