/*
 * Serves history JSON by copying the shared history into storage kept across calls, then querying
 * that copy.
 */
#include "export/HistoryReader.h"

std::optional<std::string> HistoryReader::Json(const HistoryRequest& request) {
    if (!m_copy) {
        m_copy.emplace();
    }
    m_history->CopyTo(*m_copy);
    return HistoryJson(*m_copy, request);
}
