/*
 * Reads and writes the language member of the window program's ui section. Anything but the exact
 * string "en" reads as Chinese, and writing keeps the section's other members.
 */
#include "settings/UiLanguageSetting.h"

#include <string>

namespace {

constexpr const char* kLanguageKey = "language";
constexpr std::string_view kChineseTag = "zh-CN";
constexpr std::string_view kEnglishTag = "en";

} // namespace

UiLanguage ReadUiLanguage(const nlohmann::ordered_json& uiSection) {
    // The found iterator is only dereferenced once the object check also holds, so a section that
    // is null or not an object simply reads as Chinese.
    const auto found = uiSection.is_object() ? uiSection.find(kLanguageKey) : uiSection.end();
    const bool english = uiSection.is_object() && found != uiSection.end() && found->is_string() &&
                         found->get<std::string>() == kEnglishTag;
    return english ? UiLanguage::English : UiLanguage::Chinese;
}

nlohmann::ordered_json WithUiLanguage(nlohmann::ordered_json uiSection, UiLanguage language) {
    // Anything but an object is replaced whole and its old value dropped, so that setting the key
    // below cannot throw.
    if (!uiSection.is_object()) {
        uiSection = nlohmann::ordered_json::object();
    }
    uiSection[kLanguageKey] = std::string(UiLanguageTag(language));
    return uiSection;
}

std::string_view UiLanguageTag(UiLanguage language) {
    return language == UiLanguage::English ? kEnglishTag : kChineseTag;
}
