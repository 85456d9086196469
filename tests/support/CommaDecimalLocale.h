#pragma once

#include <locale>
#include <string>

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
