#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/ChildProcess.h"

// Monitoring engines started by a test on loopback, and their HTTP APIs.

inline constexpr std::chrono::seconds kEngineTimeout{90};

// The shipped example files.
inline const std::filesystem::path kContribDirectory =
    std::filesystem::path(SORVANE_SOURCE_DIR) / "contrib";

// `text` with the one occurrence of `from` replaced; the test fails when it is not there.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to);

// The JSON answer to GET `target` once `accept` takes it, or the last answer at the deadline.
nlohmann::json PollJson(int port, const std::string& target,
                        const std::function<bool(const nlohmann::json&)>& accept,
                        std::chrono::seconds timeout = kEngineTimeout);

// Prometheus with `directory`/prometheus.yml, its data in the directory too, listening on
// 127.0.0.1:`port`.
std::unique_ptr<ChildProcess> StartPrometheus(const std::filesystem::path& directory, int port);

// The result of an instant query, or an empty array when the query failed.
nlohmann::json QueryResult(int port, const std::string& query);
