#include "framework/CWinApp.h"

#include "framework/Gbk.h"
#include "framework/ModulePath.h"

#include <string>

namespace {

CWinApp* g_app = nullptr;

// String resource that names the application, when the program defines one.
constexpr UINT kAppTitleString = 0xE000;

// The file name of `path` without its last extension; a name that is only dots, or whose one
// dot leads it, is kept whole. Done by hand: the library's path type would bring its locale and
// stream machinery into the executable.
std::wstring FileStem(const std::wstring& path) {
    const std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    const auto dot = name.rfind(L'.');
    if (name == L"." || name == L".." || dot == 0 || dot == std::wstring::npos) {
        return name;
    }
    return name.substr(0, dot);
}

CString ExecutableStem() {
    return GbkFromWide(FileStem(ExecutablePath()));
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
        return app->ExitInstance();
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
