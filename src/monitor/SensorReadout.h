#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "hw/HwMonitorRegisters.h"
#include "monitor/Readings.h"

class HwMonitor;
struct SensorPanel;

// Fan clock divisors by divisor code.
extern const std::array<int, 8> g_nFanDivisors;

// One refresh cycle: reads temperatures, voltages and fans through the hardware monitor into the
// numeric snapshot and the panel's texts derived from it, pushing the panel to the screen after
// each group, and leaves the chip's bank register as it found it. The panel shows the readings
// as `screen` leaves them (by default as read): with no value, a box is empty where the sensor
// is ignored and says so where its reading is not valid.
class SensorReadout {
public:
    using Push = std::function<void()>;
    using Screen = std::function<void(Readings&)>;

    SensorReadout(HwMonitor& monitor, SensorPanel& panel, const std::optional<float>& chipsetVolt,
                  Push push, Screen screen = {})
        : m_monitor(monitor), m_panel(panel), m_chipsetVolt(chipsetVolt), m_push(std::move(push)),
          m_screen(std::move(screen)) {}

    void RefreshReadings();
    void ReadTemperatures();
    void ReadVoltages();
    void ReadFans();

    // The numbers of the last refresh cycle (its time is the caller's to set).
    const Readings& Snapshot() const { return m_readings; }

private:
    FanReading ReadFanSpeed(const hwm::FanDivisorField& fan);
    // The readings of this refresh so far, as the panel shows them.
    Readings Shown() const;
    // Reads a chip register, noting whether it answered anything but all ones.
    int Read(int reg);

    HwMonitor& m_monitor;
    SensorPanel& m_panel;
    const std::optional<float>& m_chipsetVolt;
    Push m_push;
    Screen m_screen;
    Readings m_readings;
    bool m_onlyOnes = true; // every register of this refresh read 0xFF so far
};
