// The sensors window, opened from the options window's "传感器..." button: what OK takes goes into
// the settings file with the options window's own OK, and the program goes on with it; the main
// window's box shows the corrected reading from the next tick on.
#include "ModalHarness.h"
#include "WindowScript.h"

#include "hw/BusArbiter.h"
#include "support/RecordingPortSpace.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "ui/options/OptionsDlg.h"
#include "ui/options/SensorOptionsDlg.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

namespace {

// The sensors window's first row, the CPU temperature: its name and offset.
constexpr int kCpuTempLabel = IDC_SENSOR_FIELD_FIRST;
constexpr int kCpuTempOffset = IDC_SENSOR_FIELD_FIRST + 1;
// Its alarms' holds, the CPU temperature's first.
constexpr int kCpuTempHold = IDC_SENSOR_HOLD_FIRST;

void Press(HWND window, int button) {
    SendMessageW(window, WM_COMMAND, button, 0);
}

TEST(SensorOptionsWindow, OkInBothWindowsSavesTheSensorsSettingsAndTheBoxShowsThem) {
    RecordingPortSpace port;
    port.defaultByte = 48; // every register: 48 °C
    UnsharedBus bus;
    MessageBoxCloser closer;
    TempFolder folder;
    SettingsFile file{Utf8(folder.Path() / "settings.json")};
    ScriptedDialog dlg(port, bus, false, nullptr, file.Values());
    dlg.UseSettingsFile(file, {});
    dlg.Run([&](ScriptedDialog& d) {
        d.Tick();
        EXPECT_EQ(d.BoxText(IDC_CPU_TEMP), L"48");
        WindowScript<CSensorOptionsDlg> sensorsScript([](HWND sensors) {
            EXPECT_EQ(WindowTextOf(GetDlgItem(sensors, kCpuTempOffset)), L"0") << "as in force";
            SetDlgItemTextW(sensors, kCpuTempLabel, L"进风口");
            SetDlgItemTextW(sensors, kCpuTempOffset, L"-3");
            SetDlgItemTextW(sensors, kCpuTempHold, L"4");
            Press(sensors, IDOK);
        });
        WindowScript<COptionsDlg> optionsScript([](HWND options) {
            Press(options, IDC_OPT_SENSORS);
            Press(options, IDOK);
        });
        d.SendMessage(WM_COMMAND, ID_FILE_OPTIONS);
        EXPECT_TRUE(optionsScript.ran);
        EXPECT_TRUE(sensorsScript.ran);
        d.Tick();
        EXPECT_EQ(d.BoxText(IDC_CPU_TEMP), L"45") << "corrected from the next tick on";
    });
    EXPECT_TRUE(closer.boxes.empty());

    std::ifstream saved(PathOf(file.Path()));
    const nlohmann::json json = nlohmann::json::parse(saved);
    EXPECT_EQ(json["sensors"]["cpu_temp"]["label"], "\xE8\xBF\x9B\xE9\xA3\x8E\xE5\x8F\xA3");
    EXPECT_EQ(json["sensors"]["cpu_temp"]["offset"], -3);
    EXPECT_EQ(json["alarms"]["cpu_temp"]["hold_seconds"], 4);
    EXPECT_FALSE(json["sensors"].contains("system_temp")) << "defaults are not written";
}

} // namespace
