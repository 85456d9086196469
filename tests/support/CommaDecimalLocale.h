#pragma once

#include <clocale>
#include <locale>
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

// The C library's numeric locale set to one with ',' as the decimal point, for the scope.
// Available() is false when the system has no such locale.
class ScopedCommaDecimalCLocale {
public:
    ScopedCommaDecimalCLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "de-DE"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr &&
                std::string_view(std::localeconv()->decimal_point) == ",") {
                m_available = true;
                return;
            }
        }
        std::setlocale(LC_NUMERIC, m_previous.c_str());
    }
    ~ScopedCommaDecimalCLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }

    bool Available() const { return m_available; }

private:
    std::string m_previous = std::setlocale(LC_NUMERIC, nullptr);
    bool m_available = false;
};
