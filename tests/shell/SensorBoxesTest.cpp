// The main window's reading boxes show what the user asked of the readings: corrected by the
// user's offset and scale, empty for a sensor the user ignores, and otherwise the chip's values as
// read, a value no board of this family can read included.
#include "ModalHarness.h"

#include "hw/BusArbiter.h"
#include "support/RecordingPortSpace.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

// Every register reads 48: both temperatures 48 °C; the CPU core 48 × 16 mV = 0.77 V; the
// +12 V input 0.77 V behind its 56k/10k divider, 5.07 V, which no running board's +12 V rail
// holds; the system fan at divisor 1 counts 48, 28125 RPM, faster than any fan turns.
constexpr int kEveryRegister = 48;

struct BoxCase {
    const char* name;
    std::function<void(Settings&)> settings;
    std::map<int, std::wstring> boxes;
};

Settings With(const std::function<void(Settings&)>& change) {
    Settings settings;
    change(settings);
    return settings;
}

// Counts the texts set on the CPU temperature box.
int g_setTexts = 0;
WNDPROC g_boxProc = nullptr;

LRESULT CALLBACK CountSetTexts(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_setTexts += message == WM_SETTEXT ? 1 : 0;
    return CallWindowProcW(g_boxProc, hwnd, message, wParam, lParam);
}

class SensorBoxesTest : public testing::Test {
protected:
    RecordingPortSpace port;
    UnsharedBus bus;
    MessageBoxCloser closer;
};

TEST_F(SensorBoxesTest, TheBoxesShowTheUsersCorrectionsOfTheValuesAsRead) {
    constexpr int kCpu = SensorIndex(Sensor::CpuTemp);
    const BoxCase cases[] = {
        {"as read",
         [](Settings&) {},
         {{IDC_CPU_TEMP, L"48"},
          {IDC_CPU_VOLT, L"0.77"},
          {IDC_12V, L"5.07"},
          {IDC_SYS_FAN, L"28125"}}},
        {"an offset and a scale",
         [](Settings& s) {
             s.sensors[kCpu].offset = -3;
             s.sensors[SensorIndex(Sensor::CpuVolts)].scale = 2;
         },
         {{IDC_CPU_TEMP, L"45"}, {IDC_CPU_VOLT, L"1.54"}, {IDC_SYS_TEMP, L"48"}}},
        {"ignored sensors",
         [](Settings& s) {
             s.sensors[kCpu].ignore = true;
             s.sensors[SensorIndex(Sensor::CpuFan)].ignore = true;
         },
         {{IDC_CPU_TEMP, L""}, {IDC_CPU_FAN, L""}, {IDC_SYS_TEMP, L"48"}}},
    };
    port.defaultByte = kEveryRegister;
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialog dlg(port, bus, false, nullptr, With(c.settings));
        const INT_PTR endCode = dlg.Run([&](ScriptedDialog& d) {
            g_setTexts = 0;
            g_boxProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(d.GetDlgItem(IDC_CPU_TEMP), GWLP_WNDPROC,
                                  reinterpret_cast<LONG_PTR>(&CountSetTexts)));
            d.Tick();
            d.Tick();
            for (const auto& [id, text] : c.boxes) {
                EXPECT_EQ(d.BoxText(id), text) << id;
            }
            EXPECT_EQ(g_setTexts, 1) << "shown once, never as read first";
            d.PostMessage(WM_COMMAND, ID_FILE_EXIT);
        });
        EXPECT_EQ(endCode, IDOK) << "the boxes pull back";
    }
    EXPECT_TRUE(closer.boxes.empty());
}

} // namespace
