/*
 * Writes and reads the voltage journal, a CSV file with one line per regulator setting or per
 * start that left its profile out. JournalLine turns a JournalRow into a line in the header's
 * column order. AppendJournalRow creates the folder and hands the header and the line to
 * AppendWholeLines. ReadVoltageJournal parses the file back with ParseLine, which reverses
 * JournalLine except that the local-time column is not read back.
 */
#include "voltage/VoltageJournal.h"

#include "export/LocalTimestamp.h"
#include "log/WholeLineAppend.h"
#include "platform/Folders.h"
#include "platform/RegularFileRead.h"
#include "platform/Utf8Path.h"

#include <charconv>
#include <cstdio>
#include <ranges>

namespace {

constexpr const char* kJournalFileName = "voltage-journal.csv";
constexpr std::string_view kHeader =
    "unix_ms,time,source,profile,rail,value,before_volts,after_volts,outcome,board\n";
// Must match the number of columns in kHeader and the number of fields JournalLine writes;
// ParseLine drops any line with a different count.
constexpr std::size_t kFieldCount = 10;
constexpr std::string_view kSimulatedBoard = "simulated";
constexpr std::string_view kRealBoard = "real";
// A journal longer than this is not read back (a row is about a hundred bytes).
constexpr std::uint64_t kJournalMaxBytes = 64ull * 1024 * 1024;

// Three decimals, rounded by snprintf: 1.35 becomes "1.350". An unread value becomes an empty
// column.
std::string Volts(const std::optional<double>& volts) {
    if (!volts) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *volts);
    return text;
}

std::optional<double> ParseVolts(std::string_view text) {
    double volts = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), volts);
    // The whole text must be a number, so "1.350x" gives nullopt, and so does an empty column; an
    // unread volts value comes back that way.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return volts;
}

std::optional<JournalRow> ParseLine(std::string_view line) {
    std::vector<std::string> fields;
    for (const auto field : std::views::split(line, ',')) {
        fields.emplace_back(field.begin(), field.end());
    }
    if (fields.size() != kFieldCount) {
        return std::nullopt; // a blank line splits into no field at all
    }
    TimeMs time = 0;
    const std::string& ms = fields[0];
    // The header passes the column count but is dropped here, because "unix_ms" is not a number.
    const auto [end, error] = std::from_chars(ms.data(), ms.data() + ms.size(), time);
    if (ms.empty() || error != std::errc() || end != ms.data() + ms.size()) {
        return std::nullopt;
    }
    // Column 1, the local time, is skipped because it is derived from column 0 when written. Any
    // board text other than "simulated" reads back as a real board.
    return JournalRow{time,
                      fields[2],
                      fields[3],
                      fields[4],
                      fields[5],
                      ParseVolts(fields[6]),
                      ParseVolts(fields[7]),
                      fields[8],
                      fields[9] == kSimulatedBoard};
}

} // namespace

std::string VoltageJournalPath(const std::string& settingsPath) {
    return JoinPath(ParentFolder(settingsPath), kJournalFileName);
}

std::string JournalHeader() {
    return std::string(kHeader);
}

std::string JournalLine(const JournalRow& row) {
    // When the time cannot be turned into a local timestamp, the time column is left empty and the
    // line still has all ten columns.
    const std::optional<LocalTimestamp> stamp = ToLocalTimestamp(row.time);
    std::string line = std::to_string(row.time);
    // Each field is written after a comma in the header's order, so a line has nine commas as long
    // as no field contains one.
    for (const std::string& field :
         {stamp ? stamp->dateTime : std::string(), row.source, row.profile, row.rail, row.value,
          Volts(row.before), Volts(row.after), row.outcome,
          std::string(row.simulated ? kSimulatedBoard : kRealBoard)}) {
        line += ',' + field;
    }
    return line + '\n';
}

std::string AppendJournalRow(const std::string& path, const JournalRow& row) {
    // A bare file name has no parent folder, so nothing is created. A folder that cannot be made
    // returns its error, naming the folder, before anything is written.
    if (const std::string folder = ParentFolder(path); !folder.empty()) {
        if (const std::error_code error = CreateFolders(folder)) {
            return folder + ": " + error.message();
        }
    }
    // An empty reason means success and is returned as it is; any other reason gets the path in
    // front.
    const std::string reason = AppendWholeLines(path, kHeader, JournalLine(row));
    return reason.empty() ? reason : path + ": " + reason;
}

std::vector<JournalRow> ReadVoltageJournal(const std::string& path) {
    // Any outcome other than Read, such as a missing file, yields no rows.
    const RegularFileRead read = ReadRegularFile(path, kJournalMaxBytes);
    std::vector<JournalRow> rows;
    if (read.outcome != FileReadOutcome::Read) {
        return rows;
    }
    std::string_view text = read.text;
    // Only text followed by '\n' is parsed: a last line without its newline, as a torn append
    // leaves it, never reaches ParseLine.
    for (std::size_t newline; (newline = text.find('\n')) != std::string_view::npos;
         text.remove_prefix(newline + 1)) {
        std::string_view line = text.substr(0, newline);
        // Strips the '\r' of a CRLF line end so that the board column can still equal "simulated".
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (auto row = ParseLine(line)) {
            rows.push_back(std::move(*row));
        }
    }
    return rows;
}
