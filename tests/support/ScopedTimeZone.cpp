/*
 * Sets TZ for a scope and calls tzset after each change so the C library's zone follows the
 * variable; a null zone removes TZ.
 */
#include "support/ScopedTimeZone.h"

#include <ctime>
#include <string>

namespace {

void TakeTimeZone() {
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
}

std::optional<std::string> ValueOf(const char* zone) {
    return zone ? std::optional<std::string>(zone) : std::nullopt;
}

} // namespace

ScopedTimeZone::ScopedTimeZone(const char* zone) : m_zone(std::in_place, "TZ", ValueOf(zone)) {
    TakeTimeZone();
}

ScopedTimeZone::~ScopedTimeZone() {
    // TZ is restored first so tzset reads the old value.
    m_zone.reset();
    TakeTimeZone();
}
