#include "log/CsvLog.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

#include "export/LocalTimestamp.h"
#include "log/CsvFormat.h"
#include "log/DailyLogFile.h"
#include "platform/CFile.h"
#include "platform/Folders.h"
#include "platform/Utf8Path.h"

namespace {

constexpr double kMsPerSecond = 1000;
constexpr std::size_t kReadBlockBytes = 4096;

// What failed, and the C library's reason when it gave one.
std::string FailureText(std::string_view action) {
    const int code = errno;
    return std::string(action) + (code != 0 ? ": " + std::generic_category().message(code) : "");
}

// The length of the file's whole lines: a last line without its line end (a row cut short by a
// crash or a failed write) is not counted. None when the file cannot be read.
std::optional<std::uint64_t> WholeLinesLength(std::FILE* file, std::uint64_t size) {
    char block[kReadBlockBytes];
    for (std::uint64_t end = size; end > 0;) {
        const std::uint64_t start = end > sizeof block ? end - sizeof block : 0;
        const auto length = static_cast<std::size_t>(end - start);
        if (std::fseek(file, static_cast<long>(start), SEEK_SET) != 0 ||
            std::fread(block, 1, length, file) != length) {
            return std::nullopt;
        }
        for (std::size_t i = length; i > 0; --i) {
            if (block[i - 1] == '\n') {
                return start + i;
            }
        }
        end = start;
    }
    return 0;
}

} // namespace

CsvLog::CsvLog(std::string directory, double intervalSeconds, TimeMs tickInterval)
    : m_directory(std::move(directory)), m_interval(std::llround(intervalSeconds * kMsPerSecond)),
      m_tickInterval(tickInterval) {}

bool CsvLog::Append(const Readings& readings) {
    if (!IsDue(readings.time)) {
        return true;
    }
    m_lastDue = readings.time;
    if (Write(readings)) {
        m_error.clear();
        return true;
    }
    if (!m_gapSince) {
        m_gapSince = readings.time;
    }
    return false;
}

void CsvLog::KeepDays(int keepDays, LogRetention::Told told) {
    m_retention.emplace(m_directory, keepDays, std::move(told));
}

bool CsvLog::IsDue(TimeMs time) const {
    // A clock set back restarts the count instead of pausing the log until it catches up.
    return !m_lastDue || time < *m_lastDue || time - *m_lastDue >= m_interval - m_tickInterval / 2;
}

bool CsvLog::Write(const Readings& readings) {
    const std::optional<LocalTimestamp> stamp = ToLocalTimestamp(readings.time);
    if (!stamp) {
        return Fail(m_directory, "no local time for " + std::to_string(readings.time) + " ms");
    }
    if (!PrepareDirectory()) {
        return false;
    }
    if (m_retention) {
        m_retention->Observe(stamp->day);
    }
    std::string rows = CsvRow(stamp->dateTime, readings);
    if (!MarkGap(stamp->day, rows) || !AppendRows(DayFilePath(stamp->day), rows)) {
        return false;
    }
    m_gapSince.reset();
    return true;
}

// The gap row, stamped with the first row left out, goes in the file of the gap's own day. In
// the row's file it goes in front of `rows`, written with them: both go in or neither does, so a
// row that fails after its gap row never leaves a second gap row behind the first.
bool CsvLog::MarkGap(std::string_view day, std::string& rows) {
    if (!m_gapSince) {
        return true;
    }
    const std::optional<LocalTimestamp> stamp = ToLocalTimestamp(*m_gapSince);
    if (stamp && stamp->day == day) {
        rows.insert(0, CsvGapRow(stamp->dateTime));
        return true;
    }
    if (stamp && !AppendRows(DayFilePath(stamp->day), CsvGapRow(stamp->dateTime))) {
        return false;
    }
    m_gapSince.reset();
    return true;
}

std::string CsvLog::DayFilePath(std::string_view day) const {
    return JoinPath(m_directory, DailyLogFileName(day));
}

// Once per log object: a directory removed later is a failure, not made again.
bool CsvLog::PrepareDirectory() {
    if (m_directoryReady) {
        return true;
    }
    if (const std::error_code code = CreateFolders(m_directory)) {
        return Fail(m_directory, code.message());
    }
    m_directoryReady = true;
    return true;
}

bool CsvLog::AppendRows(const std::string& file, const std::string& rows) {
    std::error_code openError;
    CFile out = OpenPlainFileToAppend(file, openError);
    if (!out) {
        return Fail(file, "cannot open: " + openError.message());
    }
    errno = 0; // for the reasons below, set only by a call that fails
    // Unbuffered: a failed write leaves nothing behind to be written at close.
    std::setvbuf(out.get(), nullptr, _IONBF, 0);
    const std::optional<std::uint64_t> size = CFileSize(out.get());
    if (!size) {
        return Fail(file, FailureText("cannot read its size"));
    }
    const std::optional<std::uint64_t> previousSize = WholeLinesLength(out.get(), *size);
    if (!previousSize) {
        return Fail(file, FailureText("cannot read its last line"));
    }
    if (*previousSize != *size && !TruncateCFile(out.get(), *previousSize)) {
        return Fail(file, FailureText("cannot cut back its unfinished last line"));
    }
    std::fseek(out.get(), 0, SEEK_END); // from reading to writing
    const std::string text = (*previousSize == 0 ? CsvHeaderRows(m_labels) : std::string()) + rows;
    if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size()) {
        const std::string reason = FailureText("cannot write");
        TruncateCFile(out.get(), *previousSize);
        return Fail(file, reason);
    }
    if (std::fclose(out.release()) != 0) {
        return Fail(file, FailureText("cannot write"));
    }
    return true;
}

bool CsvLog::Fail(const std::string& path, const std::string& reason) {
    m_error = path + ": " + reason;
    return false;
}
