#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

// The language of the window program's texts. Nothing that programs read (the CSV log, the
// metrics, the JSON, the event ids) follows it.
enum class UiLanguage { Chinese, English };

// The window program's own section of the settings file: {"language": "zh-CN" | "en"}.
inline constexpr std::string_view kUiSection = "ui";

// The section's language: Chinese unless it says "en".
UiLanguage ReadUiLanguage(const nlohmann::ordered_json& uiSection);
// `uiSection` saying `language`, its other members kept.
nlohmann::ordered_json WithUiLanguage(nlohmann::ordered_json uiSection, UiLanguage language);
// "zh-CN" or "en".
std::string_view UiLanguageTag(UiLanguage language);
