#pragma once

#include <optional>
#include <string>
#include <system_error>

// What the running service does, as it last told it: written by the service into its own folder
// whenever it changes, read by `sorvanectl service status`, which otherwise could only show what
// the settings file asks for. Strings are UTF-8; an empty one means off.
struct ServiceActivity {
    unsigned long processId = 0;
    std::string settings;  // the file it read
    std::string http;      // "http://host:port/" it answers on
    std::string httpAsked; // the address the settings asked for when nothing answers there
    std::string textfile;  // the file it writes
    std::string log;       // the folder it logs to

    bool operator==(const ServiceActivity&) const = default;
};

std::string ServiceActivityJson(const ServiceActivity& activity);
// Nothing when `text` is not a document ServiceActivityJson wrote.
std::optional<ServiceActivity> ParseServiceActivity(const std::string& text);

// The file in the service's folder (the folder made, administrators only, when missing).
std::error_code WriteServiceActivity(const ServiceActivity& activity);
std::optional<ServiceActivity> ReadServiceActivity();
void RemoveServiceActivity();
