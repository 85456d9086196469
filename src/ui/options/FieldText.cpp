/*
 * Converts between settings members and the text or check state of option fields. Numbers are
 * written in their shortest form and read back only when the trimmed text is one finite decimal
 * number. ReadField finds the member by its settings-file key and stores into it by the member's
 * type.
 */
#include "ui/options/FieldText.h"

#include "export/NumberText.h"
#include "framework/WindowText.h"
#include "ui/text/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr const char* kNumberCharacters = "0123456789.+-eE";

} // namespace

// The key must be one of SettingsFields' keys; the found field's locate gives the pointer to that
// member.
SettingsValueRef MemberOf(Settings& settings, std::string_view key) {
    const auto fields = SettingsFields();
    return std::ranges::find(fields, key, &SettingsField::key)->locate(settings);
}

std::wstring NumberText(double value) {
    const std::string text = ShortestNumberText(value);
    // Each char widens to one wchar_t, which holds for ASCII text.
    return std::wstring(text.begin(), text.end());
}

std::optional<double> ParseNumber(const std::wstring& wide) {
    const std::string text = Utf8FromWide(wide);
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const std::string number = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    // The program keeps the C locale, so strtod reads '.' as the decimal point.
    if (number.find_first_not_of(kNumberCharacters) != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // "1.5e" fails here because strtod stops before the e, and "1e999" overflows to infinity and
    // fails the finite test.
    if (end != number.c_str() + number.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool ReadField(HWND control, std::string_view key, Settings& settings) {
    bool read = true;
    std::visit(
        [&]<typename T>(T* value) {
            if constexpr (std::is_same_v<T, double>) {
                const auto number = ParseNumber(WindowTextOf(control));
                read = number.has_value();
                *value = number.value_or(*value);
            } else if constexpr (std::is_same_v<T, bool>) {
                *value = ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
            } else {
                *value = Utf8FromWide(WindowTextOf(control));
            }
        },
        MemberOf(settings, key));
    return read;
}
