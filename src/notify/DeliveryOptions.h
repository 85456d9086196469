#pragma once

#include "notify/DeliveryQueue.h"

#include <cstddef>
#include <functional>

// How many of a target's events came to what.
struct DeliveryCounts {
    long long delivered = 0;
    long long failed = 0; // tries that failed, each retry counted
    long long givenUp = 0;
    long long dropped = 0; // pushed out of a full queue
    std::size_t queued = 0;
};

// How a target's events are delivered. `clock` gives steady milliseconds (virtual in tests).
struct DeliveryOptions {
    using Clock = std::function<TimeMs()>;

    std::size_t capacity = 64;
    RetryPolicy retry;
    TimeMs sendTimeout = 10'000;
    Clock clock;
};

// Milliseconds on the system's steady clock, from an arbitrary origin.
TimeMs SteadyMilliseconds();
