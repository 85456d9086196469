#include "export/PrometheusText.h"

#include <array>
#include <initializer_list>
#include <vector>

#include "export/ExportedValue.h"
#include "export/NumberText.h"

namespace {

constexpr double kMsPerSecond = 1000;

struct Label {
    std::string_view name;
    std::string_view value;
};

struct Family {
    std::string_view name;
    std::string_view type;
    std::string_view help;
    std::string samples; // its sample lines, each ended
};

struct SensorFamily {
    SensorType type;
    std::string_view name;
    std::string_view help;
};

constexpr std::array<SensorFamily, 3> kSensorFamilies{{
    {SensorType::Temperature, "sorvane_hwmon_temp_celsius",
     "Temperature read from the board's hardware monitor."},
    {SensorType::Voltage, "sorvane_hwmon_in_volts",
     "Voltage read from the board's hardware monitor; chipset is the regulator's nominal value."},
    {SensorType::Fan, "sorvane_hwmon_fan_rpm", "Fan speed read from the board's hardware monitor."},
}};

void AddSample(Family& family, std::initializer_list<Label> labels, double value) {
    std::string& line = family.samples;
    line += family.name;
    if (labels.size() != 0) {
        line += '{';
        const char* separator = "";
        for (const Label& label : labels) {
            line += separator;
            line += label.name;
            line += "=\"";
            line += EscapeLabelValue(label.value);
            line += '"';
            separator = ",";
        }
        line += '}';
    }
    line += ' ';
    line += ShortestNumberText(value);
    line += '\n';
}

void Append(std::string& out, const Family& family) {
    if (family.samples.empty()) {
        return;
    }
    out += "# HELP ";
    out += family.name;
    out += ' ';
    out += family.help;
    out += "\n# TYPE ";
    out += family.name;
    out += ' ';
    out += family.type;
    out += '\n';
    out += family.samples;
}

Family SensorSamples(const SensorFamily& kind, const std::optional<Readings>& latest) {
    Family family{kind.name, "gauge", kind.help, {}};
    if (!latest) {
        return family;
    }
    for (const SensorInfo& info : g_sensors) {
        const std::optional<double> value = ValueOf(*latest, info.sensor);
        if (info.type == kind.type && value) {
            AddSample(family, {{"sensor", info.metricLabel}}, ExportedValue(info.sensor, *value));
        }
    }
    return family;
}

Family AlarmSamples(const std::vector<AlarmStatus>& alarms) {
    Family family{
        "sorvane_alarm", "gauge", "1 while the configured alarm is raised, 0 otherwise.", {}};
    for (const AlarmStatus& alarm : alarms) {
        AddSample(family,
                  {{"sensor", g_sensors[SensorIndex(alarm.id.sensor)].metricLabel},
                   {"kind", AlarmKindName(alarm.id.kind)}},
                  alarm.active ? 1 : 0);
    }
    return family;
}

// The raise limits, in the readings' precision; an alarm with a bound on either side (a
// deviation band) tells them apart.
Family AlarmLimitSamples(const std::vector<AlarmStatus>& alarms) {
    Family family{"sorvane_alarm_limit",
                  "gauge",
                  "Where the configured alarm raises, in the reading's unit; bound says which side "
                  "when it has two.",
                  {}};
    for (const AlarmStatus& alarm : alarms) {
        const std::string_view sensor = g_sensors[SensorIndex(alarm.id.sensor)].metricLabel;
        const std::string_view kind = AlarmKindName(alarm.id.kind);
        const AlarmLimits& limits = alarm.limits;
        if (limits.below && limits.above) {
            AddSample(family, {{"sensor", sensor}, {"kind", kind}, {"bound", "lower"}},
                      ExportedValue(alarm.id.sensor, *limits.below));
            AddSample(family, {{"sensor", sensor}, {"kind", kind}, {"bound", "upper"}},
                      ExportedValue(alarm.id.sensor, *limits.above));
        } else if (const std::optional<double> limit = limits.below ? limits.below : limits.above) {
            AddSample(family, {{"sensor", sensor}, {"kind", kind}},
                      ExportedValue(alarm.id.sensor, *limit));
        }
    }
    return family;
}

double Seconds(TimeMs time) {
    return static_cast<double>(time) / kMsPerSecond;
}

} // namespace

std::string EscapeLabelValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string PrometheusText(const PublishedState& snapshot) {
    std::string out;
    for (const SensorFamily& kind : kSensorFamilies) {
        Append(out, SensorSamples(kind, snapshot.latest));
    }
    Append(out, AlarmSamples(snapshot.alarms));
    Append(out, AlarmLimitSamples(snapshot.alarms));

    Family chipMissing{"sorvane_chip_missing",
                       "gauge",
                       "1 when no hardware monitor answered at the last tick (every register read "
                       "0xFF); its readings are not published then.",
                       {}};
    if (snapshot.latest) {
        AddSample(chipMissing, {}, snapshot.latest->chipMissing ? 1 : 0);
    }
    Append(out, chipMissing);

    Family ticks{"sorvane_ticks_total",
                 "counter",
                 "Refresh ticks, those that read the board and those skipped.",
                 {}};
    AddSample(ticks, {}, static_cast<double>(snapshot.ticksRead + snapshot.ticksBusBusy));
    Append(out, ticks);

    Family skipped{"sorvane_ticks_skipped_total",
                   "counter",
                   "Refresh ticks that did not read the board, by reason.",
                   {}};
    AddSample(skipped, {{"reason", "bus_busy"}}, static_cast<double>(snapshot.ticksBusBusy));
    Append(out, skipped);

    Family logRowsMissed{"sorvane_log_rows_missed_total",
                         "counter",
                         "CSV log rows that were due but could not be written.",
                         {}};
    if (snapshot.logRowsMissed) {
        AddSample(logRowsMissed, {}, static_cast<double>(*snapshot.logRowsMissed));
    }
    Append(out, logRowsMissed);

    // From the first tick on, so that a board whose bus is held from the start ages too.
    Family lastTick{"sorvane_last_tick_timestamp_seconds",
                    "gauge",
                    "Time of the last tick that read the board, or of the first tick while none "
                    "has, in seconds since the Unix epoch.",
                    {}};
    if (const std::optional<TimeMs> time =
            snapshot.lastRead ? snapshot.lastRead : snapshot.firstTick) {
        AddSample(lastTick, {}, Seconds(*time));
    }
    Append(out, lastTick);

    Family guard{"sorvane_guard_actions_total",
                 "counter",
                 "Times the thermal guard returned the CPU voltage to the board default, by "
                 "outcome.",
                 {}};
    AddSample(guard, {{"outcome", "restored"}}, static_cast<double>(snapshot.guardRestored));
    AddSample(guard, {{"outcome", "failed"}}, static_cast<double>(snapshot.guardFailed));
    Append(out, guard);

    Family lastSetting{"sorvane_last_voltage_setting_timestamp_seconds",
                       "gauge",
                       "Time of the last voltage setting made through the program, in seconds "
                       "since the Unix epoch; 0 before any.",
                       {}};
    AddSample(lastSetting, {}, snapshot.lastSetting ? Seconds(*snapshot.lastSetting) : 0);
    Append(out, lastSetting);

    Family build{"sorvane_build_info", "gauge", "The program's version, as a label; always 1.", {}};
    AddSample(build, {{"version", snapshot.version}}, 1);
    Append(out, build);

    Family simulated{"sorvane_simulated",
                     "gauge",
                     "1 when the readings come from the simulated board, 0 from the real one.",
                     {}};
    AddSample(simulated, {}, snapshot.simulated ? 1 : 0);
    Append(out, simulated);
    return out;
}
