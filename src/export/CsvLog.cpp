/*
 * Logs readings to one CSV file per local day. Append first refuses every reading once a failure
 * is recorded, then skips ticks that are not due. Next it takes the day file from the reading's
 * local timestamp and makes the directory once. AppendRow then opens the file, writes the header
 * rows (for a missing or empty file) and the row in one write, and closes it. Every failure passes
 * through Fail, which stores the path and reason in m_error; that text is what Failed() tests.
 */
#include "export/CsvLog.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <system_error>

#include "export/CsvFormat.h"
#include "export/LocalTimestamp.h"
#include "platform/Utf8Path.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMsPerSecond = 1000;
constexpr std::string_view kFilePrefix = "sorvane-";
constexpr std::string_view kFileExtension = ".csv";

fs::path DayFileName(const std::string& day) {
    return std::string(kFilePrefix) + day + std::string(kFileExtension);
}

// What failed, and the C library's reason when it gave one.
std::string FailureText(std::string_view action) {
    // errno is read before anything else runs, so a later library call cannot replace the reason.
    const int code = errno;
    return std::string(action) + (code != 0 ? ": " + std::generic_category().message(code) : "");
}

} // namespace

// The interval is kept in whole milliseconds: 2.5 s becomes 2500. Below 0.0005 s it rounds to 0,
// and every tick is then due.
CsvLog::CsvLog(fs::path directory, double intervalSeconds)
    : m_directory(std::move(directory)), m_interval(std::llround(intervalSeconds * kMsPerSecond)) {}

bool CsvLog::Append(const Readings& readings) {
    if (Failed()) {
        return false;
    }
    if (!IsDue(readings.time)) {
        return true;
    }
    const std::optional<LocalTimestamp> stamp = ToLocalTimestamp(readings.time);
    if (!stamp) {
        // A reading with no local time stops the log like a failed write.
        return Fail(m_directory, "no local time for " + std::to_string(readings.time) + " ms");
    }
    if (!PrepareDirectory() ||
        !AppendRow(m_directory / DayFileName(stamp->day), CsvRow(stamp->dateTime, readings))) {
        return false;
    }
    // Updated only after the row is written, so the interval counts from the last row actually
    // logged. With a 5000 ms interval and a last row at 10000, a tick at 14999 is skipped and one
    // at 15000 is logged.
    m_lastLogged = readings.time;
    return true;
}

bool CsvLog::IsDue(TimeMs time) const {
    // A clock set back restarts the count instead of pausing the log until it catches up.
    return !m_lastLogged || time < *m_lastLogged || time - *m_lastLogged >= m_interval;
}

// Once per log object: a directory removed later is a failure, not made again.
bool CsvLog::PrepareDirectory() {
    if (m_directoryReady) {
        return true;
    }
    std::error_code code;
    fs::create_directories(m_directory, code);
    if (code) {
        return Fail(m_directory, code.message());
    }
    m_directoryReady = true;
    return true;
}

bool CsvLog::AppendRow(const fs::path& file, const std::string& row) {
    std::error_code code;
    const std::uintmax_t size = fs::file_size(file, code);
    // A missing file is not an error here: it counts as new, with length 0.
    const bool isNew = code == std::errc::no_such_file_or_directory;
    if (code && !isNew) {
        return Fail(file, code.message());
    }
    const std::uintmax_t previousSize = isNew ? 0 : size;
    // The header rows go in front of the row whenever the file is new or empty, in the same write.
    const std::string text = (previousSize == 0 ? CsvHeaderRows() : std::string()) + row;

    // Cleared so that FailureText gives a reason only when the open or write itself set one.
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) {
        return Fail(file, FailureText("cannot open"));
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    out.close();
    if (out.fail()) {
        // The reason is taken before resize_file, which could change errno.
        const std::string reason = FailureText("cannot write");
        // Cuts the file back to its length before this write, so no partial row or header stays
        // behind.
        fs::resize_file(file, previousSize, code);
        return Fail(file, reason);
    }
    return true;
}

bool CsvLog::Fail(const fs::path& path, const std::string& reason) {
    // The ": " keeps the text non-empty, which is what marks the log as failed.
    m_error = Utf8FromPath(path) + ": " + reason;
    return false;
}
