#pragma once

#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

#include <clocale>
#include <locale>
#include <optional>
#include <string>
#include <string_view>

// A global C++ locale writing "1.234,5" for 1234.5, for the scope.
class ScopedCommaDecimalLocale {
public:
    ~ScopedCommaDecimalLocale() { std::locale::global(m_previous); }

private:
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    std::locale m_previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
};

// The C library's numeric locale set to one with ',' as the decimal point, for the scope. On
// Linux the locale is generated with localedef into a temporary folder reached through LOCPATH,
// so the machine needs no locale of its own; on Windows the system's German locale serves.
// Problem() says why no such locale could be set (empty when it was).
class ScopedCommaDecimalCLocale {
public:
    ScopedCommaDecimalCLocale();
    ~ScopedCommaDecimalCLocale();
    ScopedCommaDecimalCLocale(const ScopedCommaDecimalCLocale&) = delete;
    ScopedCommaDecimalCLocale& operator=(const ScopedCommaDecimalCLocale&) = delete;

    const std::string& Problem() const { return m_problem; }

private:
    bool TrySet(const char* name);

    std::string m_previous = std::setlocale(LC_NUMERIC, nullptr);
#ifndef _WIN32
    TempFolder m_folder; // the generated locale's
    std::optional<ScopedEnvironmentVariable> m_localePath;
#endif
    std::string m_problem;
};
