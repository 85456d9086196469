#pragma once

#include <optional>
#include <string>

// The process's time zone, in the POSIX TZ form, for the scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    static void Set(const char* zone);

    std::optional<std::string> m_previous;
};
