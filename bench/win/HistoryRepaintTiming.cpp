// Times the history window's repaint of a full day under the platform it runs on (Wine here):
// a day of simulated readings, the window at 24 hours, then repeated synchronous repaints of
// the plots. Prints the median and the slowest. With --hold MS the window stays up that long
// afterwards, to be looked at.
#include "hw/BusArbiter.h"
#include "session/MonitoringSession.h"
#include "sim/SimulatedBoard.h"
#include "ui/history/HistoryDlg.h"
#include "voltage/VoltageCommand.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr TimeMs kTickMs = 500;
constexpr TimeMs kDayMs = 24 * CHistoryDlg::kHour;
// The day starts here: 2026-01-01 00:00 UTC.
constexpr TimeMs kStart = 1767225600000;
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 760;
constexpr int kRepaints = 60;
// Tight alarm limits, so that alarms are active and their limits drawn.
constexpr HighLimit kTightCpuLimit{40, 35};

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A day of ticks, a CPU voltage setting at noon and a stretch without readings in the evening.
void FillDay(SimulatedBoard& board, MonitoringSession& session) {
    const VoltageCommand* raise = FindVoltageCommand(VoltageCommand::Rail::Cpu, "1.490");
    for (TimeMs time = kStart; time < kStart + kDayMs; time += kTickMs) {
        board.Advance(kTickMs);
        const TimeMs intoDay = time - kStart;
        if (intoDay == kDayMs / 2) {
            session.Apply(*raise, time, VoltageSource::Menu);
        }
        const bool gap = intoDay >= 19 * CHistoryDlg::kHour && intoDay < 20 * CHistoryDlg::kHour;
        if (!gap) {
            session.Tick(time);
        }
    }
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

} // namespace

int main(int argc, char** argv) {
    const int holdMs = argc == 3 && std::strcmp(argv[1], "--hold") == 0 ? std::atoi(argv[2]) : 0;
    SimulatedBoard board;
    UnsharedBus bus;
    Settings settings;
    settings.alarms.cpuTemp = kTightCpuLimit;
    MonitoringSession session(board, bus, settings);
    session.GrantPortAccess();
    session.Start();
    FillDay(board, session);

    CHistoryDlg history(session, nullptr);
    if (!history.Open(nullptr, kStart + kDayMs)) {
        std::fputs("the history window could not be created\n", stderr);
        return 1;
    }
    ::SetWindowPos(history.m_hWnd, nullptr, 0, 0, kWindowWidth, kWindowHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(history.GetDlgItem(IDC_HISTORY_24H), BM_CLICK, 0, 0);
    Pump();

    const HWND plots = history.GetDlgItem(IDC_HISTORY_PLOTS);
    RECT client{};
    ::GetClientRect(plots, &client);
    std::vector<double> times;
    for (int i = 0; i < kRepaints; ++i) {
        LARGE_INTEGER before;
        LARGE_INTEGER after;
        QueryPerformanceCounter(&before);
        ::RedrawWindow(plots, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        QueryPerformanceCounter(&after);
        times.push_back(Milliseconds(before, after));
    }
    std::sort(times.begin(), times.end());
    std::printf("24 h repaint of %ld x %ld plot pixels, %d repaints: median %.2f ms, slowest "
                "%.2f ms\n",
                client.right, client.bottom, kRepaints, times[times.size() / 2], times.back());

    const DWORD start = GetTickCount();
    while (GetTickCount() - start < static_cast<DWORD>(holdMs)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    history.DestroyWindow();
    return 0;
}
