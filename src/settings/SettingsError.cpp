/*
 * Joins a settings error's known parts into one line: file "s.json", position 3:5 and key
 * "log.enabled" give "s.json:3:5: log.enabled: " before the reason.
 */
#include "settings/SettingsError.h"

std::string SettingsError::Message() const {
    std::string message;
    if (!file.empty()) {
        message += file + ":";
    }
    if (position) {
        message += std::to_string(position->line) + ":" + std::to_string(position->column) + ":";
    }
    if (!message.empty()) {
        message += " ";
    }
    if (!key.empty()) {
        message += key + ": ";
    }
    return message + reason;
}
