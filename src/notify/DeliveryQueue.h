#pragma once

#include "notify/NotifyEvent.h"

#include <cstddef>
#include <deque>
#include <optional>

// When a failed event is tried again: after `firstDelay`, each wait twice the last up to
// `longestDelay`; given up once `giveUpAfter` has passed since its first try.
struct RetryPolicy {
    TimeMs firstDelay = 2'000;
    TimeMs longestDelay = 60'000;
    TimeMs giveUpAfter = 10 * 60'000;
};

// One target's events in the order they came, delivered one at a time from the front: an event
// is tried again until delivered or given up before any later one is tried, so a clear never
// overtakes its raise. Bounded: when full the oldest event not being tried goes, and is counted.
// Times are on a steady clock.
class DeliveryQueue {
public:
    DeliveryQueue(std::size_t capacity, RetryPolicy policy);

    void Push(NotifyEvent event);

    // The front event when its try is due at `now`; it is being tried until Delivered or Failed.
    const NotifyEvent* Due(TimeMs now);
    void Delivered();
    // The front event failed at `now`: tried again later, or given up (true; it leaves the queue).
    bool Failed(TimeMs now);

    // When the front event is due, if any.
    std::optional<TimeMs> NextTry() const;
    std::size_t Length() const { return m_events.size(); }
    long long Dropped() const { return m_dropped; }
    // Empties the queue, returning what it held in order.
    std::deque<NotifyEvent> TakeAll();

private:
    struct Waiting {
        NotifyEvent event;
        std::optional<TimeMs> firstTry;
        TimeMs nextTry = 0;
        TimeMs delay = 0;
    };

    std::size_t m_capacity;
    RetryPolicy m_policy;
    std::deque<Waiting> m_events;
    bool m_trying = false;
    long long m_dropped = 0;
};
