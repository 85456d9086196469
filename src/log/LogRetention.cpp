#include "log/LogRetention.h"

#include <algorithm>
#include <utility>

#include "log/DailyLogFile.h"
#include "platform/Utf8Path.h"

LogRetention::LogRetention(std::string directory, int keepDays, Told told, Remove remove)
    : m_directory(std::move(directory)), m_keepDays(keepDays), m_told(std::move(told)),
      m_remove(remove) {}

std::vector<std::string> LogRetention::Observe(std::string_view day) {
    if (day == m_day) {
        return {};
    }
    m_day = day;
    const std::optional<long> today = DayOfDailyLogFile(DailyLogFileName(day));
    if (m_keepDays <= 0 || !today) {
        return {};
    }
    return Prune(*today);
}

std::vector<std::string> LogRetention::Prune(long today) {
    const long firstKept = today - (m_keepDays - 1);
    std::vector<std::string> expired;
    for (std::string& name : PlainFileNames(m_directory)) {
        const std::optional<long> day = DayOfDailyLogFile(name);
        if (day && *day < firstKept) {
            expired.push_back(std::move(name));
        }
    }
    // The day is the name's only varying part, written most significant first.
    std::ranges::sort(expired);
    std::set<std::string> stillThere;
    std::vector<std::string> deleted;
    for (const std::string& name : expired) {
        const std::string path = JoinPath(m_directory, name);
        if (const std::error_code code = m_remove(path)) {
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
