/*
 * Sets the C library's numeric locale to one whose decimal point is a comma for the object's
 * lifetime, and restores the previous one afterwards. On Windows several German locale names are
 * tried in turn. Elsewhere localedef builds de_DE.UTF-8 into the object's temporary folder, and
 * LOCPATH points the C library there before the locale is set. When none can be set, Problem()
 * holds the reason and the previous locale stays in force.
 */
#include "support/CommaDecimalLocale.h"

#include <cstdlib>

namespace {

#ifndef _WIN32
constexpr const char* kLocaleName = "de_DE.UTF-8";
constexpr const char* kLocalePathVariable = "LOCPATH";
#endif

} // namespace

bool ScopedCommaDecimalCLocale::TrySet(const char* name) {
    // A locale can be accepted and still use '.', so the decimal point itself is checked too.
    return std::setlocale(LC_NUMERIC, name) != nullptr &&
           std::string_view(std::localeconv()->decimal_point) == ",";
}

#ifdef _WIN32

ScopedCommaDecimalCLocale::ScopedCommaDecimalCLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "de-DE"}) {
        if (TrySet(name)) {
            return;
        }
    }
    m_problem = "this system has no German locale";
    std::setlocale(LC_NUMERIC, m_previous.c_str());
}

ScopedCommaDecimalCLocale::~ScopedCommaDecimalCLocale() {
    std::setlocale(LC_NUMERIC, m_previous.c_str());
}

#else

ScopedCommaDecimalCLocale::ScopedCommaDecimalCLocale() {
    const std::string folder = m_folder.Path().string();
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder + "/" + kLocaleName + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        m_problem = "localedef could not generate " + std::string(kLocaleName) +
                    " (the package 'locales' holds its sources)";
        return;
    }
    m_localePath.emplace(kLocalePathVariable, folder);
    if (!TrySet(kLocaleName)) {
        m_problem = "the generated locale " + std::string(kLocaleName) + " was not taken";
        std::setlocale(LC_NUMERIC, m_previous.c_str());
    }
}

ScopedCommaDecimalCLocale::~ScopedCommaDecimalCLocale() {
    std::setlocale(LC_NUMERIC, m_previous.c_str());
}

#endif
