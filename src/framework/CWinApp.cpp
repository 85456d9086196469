#include "framework/CWinApp.h"

#include "framework/Gbk.h"
#include "framework/ModulePath.h"

#include <filesystem>

namespace {

CWinApp* g_app = nullptr;

// String resource that names the application, when the program defines one.
constexpr UINT kAppTitleString = 0xE000;

CString ExecutableStem() {
    return GbkFromWide(std::filesystem::path(ExecutablePath()).stem().wstring());
}

} // namespace

CWinApp::CWinApp() {
    g_app = this;
    if (!m_pszAppName.LoadString(kAppTitleString)) {
        m_pszAppName = ExecutableStem();
    }
}

CWinApp::~CWinApp() {
    g_app = nullptr;
}

const MessageMap* CWinApp::GetThisMessageMap() {
    static const MessageMap map{nullptr, {}};
    return &map;
}

HICON CWinApp::LoadIcon(UINT id) const {
    return ::LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
}

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app != nullptr ? g_app->m_pMainWnd : nullptr;
}

int AfxWinMain(HINSTANCE, HINSTANCE, LPWSTR lpCmdLine, int) {
    CWinApp* app = AfxGetApp();
    app->m_lpCmdLine = lpCmdLine;
    if (!app->InitInstance()) {
        return 0;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
