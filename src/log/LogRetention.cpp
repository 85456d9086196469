/*
 * Deletes expired daily log files. Observe turns the day into a day number and ignores repeats. It
 * picks a reference from the previous day seen, or at the first row from the newest file before
 * today, then lists the folder. Prune deletes by name and reports each failure once.
 */
#include "log/LogRetention.h"

#include <algorithm>
#include <utility>

#include "log/DailyLogFile.h"
#include "platform/Utf8Path.h"

namespace {

// Names that are not daily files, and days from today on, are skipped.
std::optional<long> NewestDayBefore(long today, const std::vector<std::string>& names) {
    std::optional<long> newest;
    for (const std::string& name : names) {
        const std::optional<long> day = DayOfDailyLogFile(name);
        if (day && *day < today && (!newest || *day > *newest)) {
            newest = day;
        }
    }
    return newest;
}

// A jump forward of two days or more counts as no day at all.
long ReferenceDay(long today, std::optional<long> lastDay) {
    // With lastDay 100, today 101 gives 101, today 98 gives 98, and today 103 gives 100.
    return !lastDay || today <= *lastDay + 1 ? today : *lastDay;
}

} // namespace

LogRetention::LogRetention(std::string directory, int keepDays, Told told, Remove remove)
    : m_directory(std::move(directory)), m_keepDays(keepDays), m_told(std::move(told)),
      m_remove(remove) {}

std::vector<std::string> LogRetention::Observe(std::string_view day) {
    // Round-tripping through the file name both checks the day and yields its day number; a
    // malformed day deletes nothing.
    const std::optional<long> today = DayOfDailyLogFile(DailyLogFileName(day));
    if (m_keepDays <= 0 || !today || today == m_lastDay) {
        return {};
    }
    const std::optional<long> lastDay = m_lastDay;
    // This is set before listing, so a folder that cannot be read is retried only at the next
    // change of day.
    m_lastDay = today;
    const std::optional<std::vector<std::string>> names = ListFolder();
    if (!names) {
        return {};
    }
    return Prune(ReferenceDay(*today, lastDay ? lastDay : NewestDayBefore(*today, *names)), *names);
}

std::optional<std::vector<std::string>> LogRetention::ListFolder() {
    std::error_code code;
    std::vector<std::string> names = PlainFileNames(m_directory, code);
    if (!code) {
        // A successful read clears the flag, so a later failure is told again.
        m_toldFolder = false;
        return names;
    }
    if (code != std::errc::no_such_file_or_directory && !m_toldFolder && m_told) {
        m_told(m_directory + ": cannot read the folder to delete old days: " + code.message());
        m_toldFolder = true;
    }
    return std::nullopt;
}

std::vector<std::string> LogRetention::Prune(long reference,
                                             const std::vector<std::string>& names) {
    // With reference 100 and keepDays 3, firstKept is 98: days 98 to 100 stay, and 97 and older
    // go.
    const long firstKept = reference - (m_keepDays - 1);
    std::vector<std::string> expired;
    for (const std::string& name : names) {
        const std::optional<long> day = DayOfDailyLogFile(name);
        if (day && *day < firstKept) {
            expired.push_back(name);
        }
    }
    // The day is the name's only varying part, written most significant first.
    std::ranges::sort(expired);
    std::set<std::string> stillThere;
    std::vector<std::string> deleted;
    for (const std::string& name : expired) {
        const std::string path = JoinPath(m_directory, name);
        if (const std::error_code code = m_remove(path)) {
            // Only this round's failures are kept, so a file stays untold while it keeps failing,
            // and is told again after a round in which it did not fail.
            if (!m_toldNames.contains(name) && m_told) {
                m_told(path + ": cannot delete: " + code.message());
            }
            stillThere.insert(name);
        } else {
            deleted.push_back(name);
        }
    }
    m_toldNames = std::move(stillThere);
    return deleted;
}
