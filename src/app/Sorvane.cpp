#include "app/Sorvane.h"

#include "framework/MessageMapEntries.h"
#include "platform/win/NamedMutexBusArbiter.h"
#include "platform/win/WinIoPortIo.h"
#include "sim/SimulatedBoard.h"
#include "ui/AboutDlg.h"
#include "ui/SorvaneDlg.h"

#include <shellapi.h>

#include <algorithm>
#include <string_view>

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

void RunMainDialog(PortIo& io, BusArbiter& arbiter, bool simulated) {
    CSorvaneDlg dlg(io, arbiter, simulated);
    theApp.m_pMainWnd = &dlg;
    dlg.DoModal();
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
    if (m_lpCmdLine != nullptr && *m_lpCmdLine != L'\0' && SimulationRequested(m_lpCmdLine)) {
        SimulatedBoard board(GetTickCount(), SimulatedBoard::Clock::Real);
        UnsharedBus bus;
        RunMainDialog(board, bus, true);
    } else {
        WinIoPortIo io;
        NamedMutexBusArbiter arbiter;
        RunMainDialog(io, arbiter, false);
    }
    return FALSE;
}
