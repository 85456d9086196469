#pragma once

#include <mutex>

#include "readings/History.h"

// A history that one thread writes, tick by tick, and other threads read through copies. The
// writer reads its own history directly; a reader copies it whole under the lock, so that it
// never sees a tick half added, and a tick waits at most for one copy, never for a query.
class SharedHistory {
public:
    explicit SharedHistory(TimeMs tickInterval = kNominalTickIntervalMs);

    // On the writing thread.
    void Add(const Readings& readings);
    // On the writing thread, before its first tick: see History::Restore.
    void Restore(const std::vector<HistoryBucket>& buckets, TimeMs latest);
    // On the writing thread only: no lock.
    const History& Own() const { return m_history; }

    // From any thread: `copy` becomes the history as of the last whole tick, reusing its storage.
    void CopyTo(History& copy) const;

private:
    mutable std::mutex m_mutex;
    History m_history; // written under m_mutex
};
