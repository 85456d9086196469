#pragma once

#include "support/ScopedEnvironmentVariable.h"

#include <optional>

// The process's time zone, in the POSIX TZ form, for the scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnvironmentVariable> m_zone;
};
