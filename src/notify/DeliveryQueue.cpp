/*
 * Keeps the events in a deque whose front alone is ever tried. `Due` marks the front as being
 * tried and stamps its first try, and `Delivered` or `Failed` must follow before the next `Due`.
 */
#include "notify/DeliveryQueue.h"

#include <algorithm>

// At least two, so that a full queue whose front is being tried still has a second event to drop.
DeliveryQueue::DeliveryQueue(std::size_t capacity, RetryPolicy policy)
    : m_capacity(std::max<std::size_t>(capacity, 2)), m_policy(policy) {}

void DeliveryQueue::Push(NotifyEvent event) {
    if (m_events.size() >= m_capacity) {
        // The front is skipped while being tried, so the pointer `Due` handed out stays valid.
        m_events.erase(m_events.begin() + (m_trying ? 1 : 0));
        ++m_dropped;
    }
    m_events.push_back(Waiting{std::move(event), std::nullopt, 0, 0});
}

const NotifyEvent* DeliveryQueue::Due(TimeMs now) {
    if (m_events.empty() || m_events.front().nextTry > now) {
        return nullptr;
    }
    Waiting& front = m_events.front();
    if (!front.firstTry) {
        front.firstTry = now;
    }
    m_trying = true;
    return &front.event;
}

void DeliveryQueue::Delivered() {
    m_trying = false;
    m_events.pop_front();
}

bool DeliveryQueue::Failed(TimeMs now) {
    m_trying = false;
    Waiting& front = m_events.front();
    if (now - *front.firstTry >= m_policy.giveUpAfter) {
        m_events.pop_front();
        return true;
    }
    // Backoff with the default policy: 2000, then 4000, 8000 and so on, capped at 60000 ms.
    front.delay =
        front.delay == 0 ? m_policy.firstDelay : std::min(front.delay * 2, m_policy.longestDelay);
    front.nextTry = now + front.delay;
    return false;
}

std::optional<TimeMs> DeliveryQueue::NextTry() const {
    if (m_events.empty()) {
        return std::nullopt;
    }
    return m_events.front().nextTry;
}

std::deque<NotifyEvent> DeliveryQueue::TakeAll() {
    std::deque<NotifyEvent> events;
    for (Waiting& waiting : m_events) {
        events.push_back(std::move(waiting.event));
    }
    m_events.clear();
    return events;
}
