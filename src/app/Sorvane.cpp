#include "app/Sorvane.h"

#include "app/ProgramOptions.h"
#include "framework/MessageMapEntries.h"
#include "platform/win/NamedMutexBusArbiter.h"
#include "platform/win/WinIoPortIo.h"
#include "settings/SettingsFile.h"
#include "sim/SimulatedBoard.h"
#include "ui/about/AboutDlg.h"
#include "ui/main/SingleInstance.h"
#include "ui/main/SorvaneDlg.h"
#include "ui/text/ProgramLanguage.h"

#include <vector>

CSorvaneApp theApp;

namespace {

// The process's exit code when the main dialog cannot be created (no display, say).
constexpr int kExitNoWindow = 1;
// How long a second start looks for the window of a first start that is still opening it.
constexpr DWORD kFirstWindowWaitMs = 10000;

// The dialog's result: -1 when it could not be created. The dialog runs with the shared
// settings file's settings and tells once what was wrong with the file.
INT_PTR RunMainDialog(PortIo& io, BusArbiter& arbiter, const ProgramOptions& options) {
    SettingsFile settingsFile(DefaultSettingsPath());
    std::vector<SettingsError> loadErrors = settingsFile.Load();
    UseProgramLanguage(ReadUiLanguage(settingsFile.Section(kUiSection)));
    CSorvaneDlg dlg(io, arbiter, options.simulate, nullptr, settingsFile.Values());
    dlg.UseSettingsFile(settingsFile, std::move(loadErrors));
    if (options.tray) {
        dlg.StartInTray();
    }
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
    SingleInstance instance;
    if (!instance.Claim()) {
        SingleInstance::ForwardToFirst(kFirstWindowWaitMs);
        return FALSE;
    }
    const ProgramOptions options = ParseProgramOptions(m_lpCmdLine);
    INT_PTR result;
    if (options.simulate) {
        SimulatedBoard board(GetTickCount(), SimulatedBoard::Clock::Real);
        UnsharedBus bus;
        result = RunMainDialog(board, bus, options);
    } else {
        WinIoPortIo io;
        NamedMutexBusArbiter arbiter;
        result = RunMainDialog(io, arbiter, options);
    }
    if (result == -1) {
        m_nExitCode = kExitNoWindow;
    }
    return FALSE;
}
