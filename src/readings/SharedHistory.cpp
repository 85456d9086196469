/*
 * Wraps one History in a mutex: Add and Restore lock it for the writing thread, and CopyTo locks
 * it while assigning the whole history to the caller's copy.
 */
#include "readings/SharedHistory.h"

SharedHistory::SharedHistory(TimeMs tickInterval) : m_history(tickInterval) {}

void SharedHistory::Add(const Readings& readings) {
    const std::lock_guard lock(m_mutex);
    m_history.Add(readings);
}

void SharedHistory::CopyTo(History& copy) const {
    const std::lock_guard lock(m_mutex);
    copy = m_history;
}

void SharedHistory::Restore(const std::vector<HistoryBucket>& buckets, TimeMs latest) {
    const std::lock_guard lock(m_mutex);
    m_history.Restore(buckets, latest);
}
