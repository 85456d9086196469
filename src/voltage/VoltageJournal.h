#pragma once

#include "monitor/Readings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One row of the voltage journal: a regulator setting, or a start that left its profile out.
struct JournalRow {
    TimeMs time = 0;
    std::string source;                  // "menu", "sorvanectl", "guard", "profile", "start"
    std::string profile;                 // the profile applied or left out; else empty
    std::string rail;                    // "cpu", "memory", "chipset"; empty on a start's row
    std::string value;                   // as the voltage menu labels it: "1.340", "+0.03"
    std::optional<double> before, after; // the rail read back around the setting, volts
    std::string outcome;                 // see the outcomes below
    bool simulated = false;              // made on the simulated board

    bool operator==(const JournalRow&) const = default;
};

// Outcomes of a setting: done, or why not; and of a start that left its profile out.
inline constexpr std::string_view kJournalDone = "done";
inline constexpr std::string_view kJournalNoPortAccess = "no-port-access";
inline constexpr std::string_view kJournalBusBusy = "bus-busy";
inline constexpr std::string_view kJournalRegulatorSilent = "regulator-silent";
inline constexpr std::string_view kJournalSkipped = "skipped";
inline constexpr std::string_view kJournalTurnedOff = "skipped-apply-at-start-off";
inline constexpr std::string_view kJournalStartSource = "start";

// The journal's file beside the settings file at `settingsPath` (UTF-8).
std::string VoltageJournalPath(const std::string& settingsPath);

// The journal's CSV form: a header line, then one line per row:
// unix_ms,time,source,profile,rail,value,before_volts,after_volts,outcome,board
// with the local time as YYYY-MM-DDThh:mm:ss.mmm, volts with three decimals (empty when not
// read) and the board "simulated" or "real". Names hold no comma, quote nor line end.
std::string JournalHeader();
std::string JournalLine(const JournalRow& row);

// Appends `row` to the journal at `path` as the CSV log appends its rows (see AppendWholeLines),
// making its folder when missing. Empty on success, else why, naming the file.
std::string AppendJournalRow(const std::string& path, const JournalRow& row);

// The journal's rows in file order; lines that are not rows (the header, a torn last line) are
// left out. Nothing when the file is missing or unreadable.
std::vector<JournalRow> ReadVoltageJournal(const std::string& path);
