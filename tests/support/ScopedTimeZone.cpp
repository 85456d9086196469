#include "support/ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    if (const char* previous = std::getenv("TZ")) {
        m_previous = previous;
    }
    Set(zone);
}

ScopedTimeZone::~ScopedTimeZone() {
    Set(m_previous ? m_previous->c_str() : nullptr);
}

void ScopedTimeZone::Set(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone ? zone : "");
    _tzset();
#else
    if (zone) {
        setenv("TZ", zone, 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
#endif
}
