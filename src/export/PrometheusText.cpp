/*
 * Builds the Prometheus text exposition of one published snapshot, which it only reads.
 * PrometheusText walks the constant family table in order. For each family, Append lets its
 * function pointer fill a Samples buffer, AddSample prefixes every line with the family name, and
 * the HELP and TYPE lines are written only when at least one sample came out. Label values pass
 * through EscapeLabelValue and numbers through ShortestNumberText.
 */
#include "export/PrometheusText.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "export/ExportedValue.h"
#include "export/NumberText.h"

namespace {

// A double, so Seconds divides in floating point: 1500 ms gives 1.5, not 1.
constexpr double kMsPerSecond = 1000;
constexpr std::string_view kGauge = "gauge";
constexpr std::string_view kCounter = "counter";

// Views borrowed for one AddSample call; the values are escaped as they are written.
struct Label {
    std::string_view name;
    std::string_view value;
};

// A family's sample lines, each ended, as they are made.
struct Samples {
    // Every line starts with this name, so AddSample needs only the labels and the value.
    std::string_view family;
    std::string lines;
};

// One metric family: its HELP and TYPE lines and where its samples come from.
struct Family {
    std::string_view name;
    std::string_view type;
    std::string_view help;
    // A plain function pointer, which lets the family table be constexpr; it appends zero or more
    // lines to the Samples it is given.
    void (*add)(Samples& samples, const PublishedState& snapshot);
};

// Writes one line in the text format, labels in the order given: family f with labels sensor=x and
// kind=y and value 1 gives f{sensor="x",kind="y"} 1, and with no labels it gives f 1.
void AddSample(Samples& samples, std::initializer_list<Label> labels, double value) {
    std::string& line = samples.lines;
    line += samples.family;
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
    // Whole numbers lose the ".0", so 1.0 prints as 1; non-finite values print as nan, inf or
    // -inf.
    line += ShortestNumberText(value);
    line += '\n';
}

double Seconds(TimeMs time) {
    return static_cast<double>(time) / kMsPerSecond;
}

double Count(std::int64_t count) {
    return static_cast<double>(count);
}

// Instantiated once per sensor type. The table walk skips sensors of other types and those for
// which the latest reading holds no value, and nothing is written before a first reading.
template <SensorType type> void SensorSamples(Samples& samples, const PublishedState& snapshot) {
    if (!snapshot.latest) {
        return;
    }
    for (const SensorInfo& info : g_sensors) {
        const std::optional<double> value = ValueOf(*snapshot.latest, info.sensor);
        if (info.type == type && value) {
            AddSample(samples, {{"sensor", info.metricLabel}}, ExportedValue(info.sensor, *value));
        }
    }
}

void AlarmSamples(Samples& samples, const PublishedState& snapshot) {
    for (const AlarmStatus& alarm : snapshot.alarms) {
        AddSample(samples,
                  {{"sensor", g_sensors[SensorIndex(alarm.id.sensor)].metricLabel},
                   {"kind", AlarmKindName(alarm.id.kind)}},
                  alarm.active ? 1 : 0);
    }
}

// The raise limits, in the readings' precision; an alarm with a bound on either side (a
// deviation band) tells them apart.
void AlarmLimitSamples(Samples& samples, const PublishedState& snapshot) {
    for (const AlarmStatus& alarm : snapshot.alarms) {
        const std::string_view sensor = g_sensors[SensorIndex(alarm.id.sensor)].metricLabel;
        const std::string_view kind = AlarmKindName(alarm.id.kind);
        const AlarmLimits& limits = alarm.limits;
        // Both bounds give two samples told apart by the bound label; one bound gives one sample
        // without it; an alarm with neither bound writes nothing.
        if (limits.below && limits.above) {
            AddSample(samples, {{"sensor", sensor}, {"kind", kind}, {"bound", "lower"}},
                      ExportedValue(alarm.id.sensor, *limits.below));
            AddSample(samples, {{"sensor", sensor}, {"kind", kind}, {"bound", "upper"}},
                      ExportedValue(alarm.id.sensor, *limits.above));
        } else if (const std::optional<double> limit = limits.below ? limits.below : limits.above) {
            AddSample(samples, {{"sensor", sensor}, {"kind", kind}},
                      ExportedValue(alarm.id.sensor, *limit));
        }
    }
}

// Every enumerator is handled; Fan breaks to the shared return, which also answers any value
// outside the listed ones.
std::string_view TypeName(SensorType type) {
    switch (type) {
    case SensorType::Temperature:
        return "temperature";
    case SensorType::Voltage:
        return "voltage";
    case SensorType::Fan:
        break;
    }
    return "fan";
}

// From the first value not taken on, every sensor and reason.
void RejectedSamples(Samples& samples, const PublishedState& snapshot) {
    // While every count is zero the function adds no line, so Append leaves out the family's HELP
    // and TYPE lines too.
    const bool any = std::ranges::any_of(snapshot.rejected, [](const auto& counts) {
        return std::ranges::any_of(counts, [](std::int64_t count) { return count != 0; });
    });
    if (!any) {
        return;
    }
    // Once any count is nonzero, each sensor gets a sample for both reasons, zeros included: three
    // sensors give six lines.
    for (const SensorInfo& info : g_sensors) {
        for (const RejectReason reason : {RejectReason::Range, RejectReason::Spike}) {
            AddSample(samples,
                      {{"sensor", info.metricLabel},
                       {"type", TypeName(info.type)},
                       {"reason", RejectReasonName(reason)}},
                      Count(snapshot.rejected[SensorIndex(info.sensor)][static_cast<int>(reason)]));
        }
    }
}

// The user's names, for joining onto the readings by sensor and type.
void SensorLabelSamples(Samples& samples, const PublishedState& snapshot) {
    for (const SensorInfo& info : g_sensors) {
        // Sensors without a name are left out; the name travels as a label value and the sample is
        // always 1.
        if (const std::string& label = snapshot.labels[SensorIndex(info.sensor)]; !label.empty()) {
            AddSample(
                samples,
                {{"sensor", info.metricLabel}, {"type", TypeName(info.type)}, {"label", label}}, 1);
        }
    }
}

void ChipMissingSamples(Samples& samples, const PublishedState& snapshot) {
    // No reading yet means no sample, and the family is then omitted.
    if (snapshot.latest) {
        AddSample(samples, {}, snapshot.latest->chipMissing ? 1 : 0);
    }
}

void TickSamples(Samples& samples, const PublishedState& snapshot) {
    // Skipped ticks count toward the total: 10 reads and 2 busy-bus skips give 12.
    AddSample(samples, {}, Count(snapshot.ticksRead + snapshot.ticksBusBusy));
}

void SkippedTickSamples(Samples& samples, const PublishedState& snapshot) {
    // Written even at 0, unlike the families that wait for a value.
    AddSample(samples, {{"reason", "bus_busy"}}, Count(snapshot.ticksBusBusy));
}

void LogRowsMissedSamples(Samples& samples, const PublishedState& snapshot) {
    // An absent count omits the family; a present 0 is written as 0.
    if (snapshot.logRowsMissed) {
        AddSample(samples, {}, Count(*snapshot.logRowsMissed));
    }
}

// From the first tick on, so that a board whose bus is held from the start ages too.
void LastTickSamples(Samples& samples, const PublishedState& snapshot) {
    // The last read wins, and before any read the first tick's time is used; with neither, the
    // family is omitted.
    if (const std::optional<TimeMs> time =
            snapshot.lastRead ? snapshot.lastRead : snapshot.firstTick) {
        AddSample(samples, {}, Seconds(*time));
    }
}

void GuardSamples(Samples& samples, const PublishedState& snapshot) {
    // Both outcomes are always written, so each series exists from the start at 0.
    AddSample(samples, {{"outcome", "restored"}}, Count(snapshot.guardRestored));
    AddSample(samples, {{"outcome", "failed"}}, Count(snapshot.guardFailed));
}

void LastSettingSamples(Samples& samples, const PublishedState& snapshot) {
    // No setting yet gives 0 rather than an absent sample.
    AddSample(samples, {}, snapshot.lastSetting ? Seconds(*snapshot.lastSetting) : 0);
}

void VoltageSettingSamples(Samples& samples, const PublishedState& snapshot) {
    // One sample per entry, with its rail, source and outcome taken as label values.
    for (const VoltageSettingCount& count : snapshot.voltageSettings) {
        AddSample(samples,
                  {{"rail", count.rail}, {"source", count.source}, {"outcome", count.outcome}},
                  Count(count.count));
    }
}

void BuildSamples(Samples& samples, const PublishedState& snapshot) {
    // The version travels as an escaped label value; the sample is always 1.
    AddSample(samples, {{"version", snapshot.version}}, 1);
}

void SimulatedSamples(Samples& samples, const PublishedState& snapshot) {
    AddSample(samples, {}, snapshot.simulated ? 1 : 0);
}

// In the order of the exposition.

void NotificationSamples(Samples& samples, const PublishedState& snapshot) {
    // Four samples per target, one per outcome; with no targets the family is omitted.
    for (const NotificationTargetState& target : snapshot.notifications) {
        AddSample(samples, {{"target", target.target}, {"outcome", "delivered"}},
                  Count(target.delivered));
        AddSample(samples, {{"target", target.target}, {"outcome", "failed"}},
                  Count(target.failed));
        AddSample(samples, {{"target", target.target}, {"outcome", "given_up"}},
                  Count(target.givenUp));
        AddSample(samples, {{"target", target.target}, {"outcome", "dropped"}},
                  Count(target.dropped));
    }
}

void NotificationQueueSamples(Samples& samples, const PublishedState& snapshot) {
    for (const NotificationTargetState& target : snapshot.notifications) {
        AddSample(samples, {{"target", target.target}}, Count(target.queued));
    }
}

// Families are written in this table's order; each entry pairs the name, type and help text with
// the function that adds its samples.
constexpr Family kFamilies[] = {
    {"sorvane_hwmon_temp_celsius", kGauge, "Temperature read from the board's hardware monitor.",
     SensorSamples<SensorType::Temperature>},
    {"sorvane_hwmon_in_volts", kGauge,
     "Voltage read from the board's hardware monitor; chipset is the regulator's nominal value.",
     SensorSamples<SensorType::Voltage>},
    {"sorvane_hwmon_fan_rpm", kGauge, "Fan speed read from the board's hardware monitor.",
     SensorSamples<SensorType::Fan>},
    {"sorvane_alarm", kGauge, "1 while the configured alarm is raised, 0 otherwise.", AlarmSamples},
    {"sorvane_alarm_limit", kGauge,
     "Where the configured alarm raises, in the reading's unit; bound says which side when it "
     "has two.",
     AlarmLimitSamples},
    {"sorvane_chip_missing", kGauge,
     "1 when no hardware monitor answered at the last tick (every register read 0xFF); its "
     "readings are not published then.",
     ChipMissingSamples},
    {"sorvane_ticks_total", kCounter, "Refresh ticks, those that read the board and those skipped.",
     TickSamples},
    {"sorvane_ticks_skipped_total", kCounter,
     "Refresh ticks that did not read the board, by reason.", SkippedTickSamples},
    {"sorvane_log_rows_missed_total", kCounter,
     "CSV log rows that were due but could not be written.", LogRowsMissedSamples},
    {"sorvane_last_tick_timestamp_seconds", kGauge,
     "Time of the last tick that read the board, or of the first tick while none has, in seconds "
     "since the Unix epoch.",
     LastTickSamples},
    {"sorvane_guard_actions_total", kCounter,
     "Times the thermal guard returned the CPU voltage to the board default, by outcome.",
     GuardSamples},
    {"sorvane_last_voltage_setting_timestamp_seconds", kGauge,
     "Time of the last voltage setting made through the program, in seconds since the Unix "
     "epoch; 0 before any.",
     LastSettingSamples},
    {"sorvane_readings_rejected_total", kCounter,
     "Readings not taken, by sensor, its type and reason: range (outside what the sensor can "
     "read) or spike (a jump the next tick did not confirm). Exposed from the first one on.",
     RejectedSamples},
    {"sorvane_sensor_label", kGauge,
     "The name the user gave a sensor, as a label; always 1. Only sensors with a name have one.",
     SensorLabelSamples},
    {"sorvane_notifications_total", kCounter,
     "Notifications by target and outcome: delivered, failed (each failed try), given_up (after "
     "retrying), dropped (pushed out of a full queue).",
     NotificationSamples},
    {"sorvane_notification_queue_length", kGauge, "Notifications waiting in a target's queue.",
     NotificationQueueSamples},
    {"sorvane_voltage_settings_total", kCounter,
     "Voltage settings made or tried, by rail, source (menu, sorvanectl, guard, profile) and "
     "outcome.",
     VoltageSettingSamples},
    {"sorvane_build_info", kGauge, "The program's version, as a label; always 1.", BuildSamples},
    {"sorvane_simulated", kGauge,
     "1 when the readings come from the simulated board, 0 from the real one.", SimulatedSamples},
};

// The family headed by its HELP and TYPE lines; nothing when it has no sample.
void Append(std::string& out, const Family& family, const PublishedState& snapshot) {
    // Samples go first into a separate buffer, so that an empty family leaves nothing in out.
    Samples samples{family.name, {}};
    family.add(samples, snapshot);
    if (samples.lines.empty()) {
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
    out += samples.lines;
}

} // namespace

std::string EscapeLabelValue(std::string_view value) {
    std::string escaped;
    // Escapes can only lengthen the text, so the input size is a lower bound.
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

// Concatenates each family's block in table order; the tick, guard and build families always write
// at least one sample.
std::string PrometheusText(const PublishedState& snapshot) {
    std::string out;
    for (const Family& family : kFamilies) {
        Append(out, family, snapshot);
    }
    return out;
}
