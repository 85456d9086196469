/*
 * Advances virtual time for one wait, ending it early and without latency when a requested stop
 * falls inside it.
 */
#include "support/VirtualTickClock.h"

#include <algorithm>

bool VirtualTickClock::WaitForStop(TimeMs milliseconds) {
    m_waits.push_back(milliseconds);
    if (m_stopAt && *m_stopAt <= m_steady + milliseconds) {
        m_steady = std::max(m_steady, *m_stopAt);
        return true;
    }
    m_steady += milliseconds + m_latency;
    return false;
}
