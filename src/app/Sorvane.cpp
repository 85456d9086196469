#include "app/Sorvane.h"

#include "framework/MessageMapEntries.h"
#include "platform/win/NamedMutexBusArbiter.h"
#include "platform/win/WinIoPortIo.h"
#include "settings/SettingsFile.h"
#include "sim/SimulatedBoard.h"
#include "ui/about/AboutDlg.h"
#include "ui/main/SorvaneDlg.h"

#include <shellapi.h>

#include <algorithm>
#include <string_view>
#include <vector>

CSorvaneApp theApp;

namespace {

// Runs against the simulated board instead of the real ports.
constexpr std::wstring_view kSimulateOption = L"--simulate";

bool SimulationRequested(LPCWSTR commandLine) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    const bool requested =
        arguments != nullptr && std::any_of(arguments, arguments + count, [](LPCWSTR argument) {
            return kSimulateOption == argument;
        });
    LocalFree(arguments);
    return requested;
}

// The process's exit code when the main dialog cannot be created (no display, say).
constexpr int kExitNoWindow = 1;

// The dialog's result: -1 when it could not be created. The dialog runs with the shared
// settings file's settings and tells once what was wrong with the file.
INT_PTR RunMainDialog(PortIo& io, BusArbiter& arbiter, bool simulated) {
    SettingsFile settingsFile(DefaultSettingsPath());
    std::vector<SettingsError> loadErrors = settingsFile.Load();
    CSorvaneDlg dlg(io, arbiter, simulated, nullptr, settingsFile.Values());
    dlg.UseSettingsFile(settingsFile, std::move(loadErrors));
    theApp.m_pMainWnd = &dlg;
    return dlg.DoModal();
}

} // namespace

const MessageMap* CSorvaneApp::GetMessageMap() const {
    static constexpr MessageMapEntry entries[] = {
        CommandEntry<ID_HELP, &CSorvaneApp::OnHelp>(),
    };
    static const MessageMap map{CWinApp::GetThisMessageMap(), entries};
    return &map;
}

// There is no help file: F1 opens the instructions box.
void CSorvaneApp::OnHelp() {
    RunAboutBox();
}

BOOL CSorvaneApp::InitInstance() {
    AfxEnableControlContainer();
    Enable3dControlsStatic();
    INT_PTR result;
    if (m_lpCmdLine != nullptr && *m_lpCmdLine != L'\0' && SimulationRequested(m_lpCmdLine)) {
        SimulatedBoard board(GetTickCount(), SimulatedBoard::Clock::Real);
        UnsharedBus bus;
        result = RunMainDialog(board, bus, true);
    } else {
        WinIoPortIo io;
        NamedMutexBusArbiter arbiter;
        result = RunMainDialog(io, arbiter, false);
    }
    if (result == -1) {
        m_nExitCode = kExitNoWindow;
    }
    return FALSE;
}
