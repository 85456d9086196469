#pragma once

#include "settings/Settings.h"
#include "settings/SettingsError.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// `%APPDATA%\Sorvane\settings.json` on Windows; `$XDG_CONFIG_HOME/sorvane/settings.json` or
// `~/.config/sorvane/settings.json` on Linux. UTF-8, as every path here.
std::string DefaultSettingsPath();

// The JSON settings file that the window program and the terminal tool share. Besides the shared
// sections (alarms, guard, log, export) it may hold sections of a front-end's own and keys this
// version does not know; both are kept through a save.
class SettingsFile {
public:
    explicit SettingsFile(std::string path);
    ~SettingsFile();
    SettingsFile(SettingsFile&&) noexcept;
    SettingsFile& operator=(SettingsFile&&) noexcept;

    const std::string& Path() const { return m_path; }
    // The settings as last loaded or saved.
    const Settings& Values() const { return m_settings; }

    // Reads the file; a missing file gives the defaults and no error. A value of the wrong kind
    // or one breaking a rule (see Validate) stays at its default, the rest of the file applies;
    // text that is not JSON gives all defaults. Every such error is returned, naming the file,
    // the key and its position: wrong kinds first, then broken rules, each in the file's order of
    // keys. The file is never written here.
    std::vector<SettingsError> Load();

    // Writes `settings` into the document last loaded and replaces the file with it in one step,
    // creating the folder if need be. Settings that break a rule are not written: their errors
    // are returned. If the last load found the file bad, its text is first kept beside it as
    // "<name>.bad", replacing an older one. On failure the error says why and the file is as it
    // was.
    std::vector<SettingsError> Save(const Settings& settings);

    // The last load's warnings: the keys it did not know (see UnknownSettingsKeys), kept in the
    // document and through a save.
    const std::vector<SettingsError>& Warnings() const { return m_warnings; }

    // A front-end's own section, to read and change before a save; created empty if the file has
    // none (or holds something other than an object there). The shared sections cannot be had
    // this way: asking for one throws std::invalid_argument.
    nlohmann::ordered_json& Section(std::string_view name);

private:
    // Takes the settings and the document from a file's text.
    std::vector<SettingsError> Interpret(const std::string& text);
    std::optional<SettingsError> Write(const std::string& content) const;

    std::string m_path;
    Settings m_settings;
    std::unique_ptr<nlohmann::ordered_json> m_document;
    std::optional<std::string> m_badText; // what the last load found bad, until a save
    std::vector<SettingsError> m_warnings;
};
