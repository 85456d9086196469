/*
 * Keeps the service's ServiceActivity as a small JSON document in the service settings folder:
 * ServiceActivityJson and ParseServiceActivity convert between the struct and text,
 * WriteServiceActivity makes the folder when needed and replaces the file whole,
 * ReadServiceActivity reads it back under a size cap, and RemoveServiceActivity deletes it. The
 * keys written must stay the ones the parser asks for.
 */
#include "service/ServiceActivity.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFileRead.h"
#include "platform/Utf8Path.h"
#include "platform/win/AdminOnlyFolder.h"
#include "platform/win/CodePageText.h"
#include "platform/win/ServiceSettingsFolder.h"

#include <windows.h>

#include <nlohmann/json.hpp>

namespace {

constexpr const char* kActivityName = "service-activity.json";
// ReadServiceActivity reads at most this many bytes, 65536.
constexpr std::uint64_t kMaxActivityBytes = 64 * 1024;

std::string ActivityPath() {
    return JoinPath(ServiceSettingsFolder(), kActivityName);
}

} // namespace

std::string ServiceActivityJson(const ServiceActivity& activity) {
    return nlohmann::json{{"process", activity.processId}, {"settings", activity.settings},
                          {"http", activity.http},         {"http_asked", activity.httpAsked},
                          {"textfile", activity.textfile}, {"log", activity.log}}
               .dump(2) +
           "\n";
}

std::optional<ServiceActivity> ParseServiceActivity(const std::string& text) {
    // Parsing without exceptions turns bad text into a discarded value, which is no object.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object()) {
        return std::nullopt;
    }
    // at throws on a missing key and get on a wrong type; either gives nothing.
    try {
        return ServiceActivity{document.at("process").get<unsigned long>(),
                               document.at("settings").get<std::string>(),
                               document.at("http").get<std::string>(),
                               document.at("http_asked").get<std::string>(),
                               document.at("textfile").get<std::string>(),
                               document.at("log").get<std::string>()};
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::error_code WriteServiceActivity(const ServiceActivity& activity) {
    const std::string folder = ServiceSettingsFolder();
    // The folder is made only when it does not exist; a failure there is returned before anything
    // is written.
    if (GetFileAttributesW(WideFromUtf8(folder).c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (const std::error_code error = CreateAdminOnlyFolder(folder)) {
            return error;
        }
    }
    return WriteFileAtomically(ActivityPath(), ServiceActivityJson(activity));
}

std::optional<ServiceActivity> ReadServiceActivity() {
    const RegularFileRead read = ReadRegularFile(ActivityPath(), kMaxActivityBytes);
    // Any outcome other than Read gives nothing.
    if (read.outcome != FileReadOutcome::Read) {
        return std::nullopt;
    }
    return ParseServiceActivity(read.text);
}

void RemoveServiceActivity() {
    DeleteFileW(WideFromUtf8(ActivityPath()).c_str());
}
