#include "export/NumberText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kSignAndDigits = "-0123456789";
constexpr const char* kDigits = "0123456789";
constexpr std::string_view kWholeNumberSuffix = ".0";

} // namespace

std::string ShortestNumberText(double value) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    }
    // The JSON writer's shortest form, which marks whole numbers with ".0".
    std::string text = nlohmann::ordered_json(value).dump();
    if (text.ends_with(kWholeNumberSuffix)) {
        text.resize(text.size() - kWholeNumberSuffix.size());
    }
    return text;
}

std::string FixedNumberText(double value, int decimals) {
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    if (!std::isfinite(value)) {
        return text;
    }
    // The C library writes the C locale's decimal point, which may be ',' or longer.
    if (const auto point = text.find_first_not_of(kSignAndDigits); point != std::string::npos) {
        text.replace(point, text.find_first_of(kDigits, point) - point, ".");
    }
    return text;
}
