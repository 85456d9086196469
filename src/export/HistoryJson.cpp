/*
 * Parses /history.json queries and builds their answers. ParseHistoryRequest splits the query on
 * "&" and "=". It accepts range and points once each, then checks range against the table and
 * points against 1 to kHistoryMaxPoints. HistoryJson aligns the window's end to a point edge after
 * the latest tick and asks the history for that many decimated points. It then writes each
 * sensor's avg, min and max arrays, rounded to the history's precision, with null at gaps.
 */
#include "export/HistoryJson.h"

#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

struct Range {
    std::string_view name;
    TimeMs ms;
};

constexpr TimeMs kMinuteMs = 60 * 1000;
constexpr std::array<Range, 3> kRanges{{
    {"5m", 5 * kMinuteMs},
    {"1h", 60 * kMinuteMs},
    {"24h", 24 * 60 * kMinuteMs},
}};

// Decimal places kept of a point's values: the history's own steps are 0.01 degree, 1 mV and
// 1 RPM.
int DecimalsOf(SensorType type) {
    switch (type) {
    case SensorType::Temperature:
        return 2;
    case SensorType::Voltage:
        return 3;
    case SensorType::Fan:
        break;
    }
    return 0;
}

// C++ division truncates toward zero, so a negative remainder steps the quotient down: -7 / 2
// gives -3 with remainder -1, so the result is -4. Correct for positive denominators, the only
// kind passed here.
std::int64_t FloorDivide(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quotient = numerator / denominator;
    return numerator % denominator < 0 ? quotient - 1 : quotient;
}

std::optional<Range> FindRange(std::string_view name) {
    for (const Range& range : kRanges) {
        if (range.name == name) {
            return range;
        }
    }
    return std::nullopt;
}

std::optional<int> ParsePoints(std::string_view text) {
    int points = 0;
    // from_chars takes no leading "+" or spaces, and fails on an empty value ("points=").
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), points);
    // The end check rejects trailing text such as "12x".
    if (code != std::errc() || end != text.data() + text.size() || points < 1 ||
        points > kHistoryMaxPoints) {
        return std::nullopt;
    }
    return points;
}

class Rounding {
public:
    explicit Rounding(int decimals) : m_scale(std::pow(10.0, decimals)) {}
    // With 2 decimals, 21.456 scales to 2145.6, rounds to 2146 and comes back as 21.46.
    double operator()(float value) const { return std::round(value * m_scale) / m_scale; }

private:
    double m_scale;
};

Json Series(const SensorInfo& info, const std::vector<ColumnValue>& columns) {
    const Rounding round(DecimalsOf(info.type));
    Json avg = Json::array();
    Json min = Json::array();
    Json max = Json::array();
    for (const ColumnValue& column : columns) {
        // A column the history has no data for becomes null in all three lists.
        avg.push_back(column.present ? Json(round(column.avg)) : Json(nullptr));
        min.push_back(column.present ? Json(round(column.min)) : Json(nullptr));
        max.push_back(column.present ? Json(round(column.max)) : Json(nullptr));
    }
    return {
        {"id", info.id}, {"avg", std::move(avg)}, {"min", std::move(min)}, {"max", std::move(max)}};
}

} // namespace

std::optional<HistoryRequest> ParseHistoryRequest(std::string_view query, std::string& error) {
    std::optional<std::string_view> range;
    std::optional<std::string_view> points;
    while (!query.empty()) {
        const std::string_view pair = query.substr(0, query.find('&'));
        // The min keeps the last pair, which has no "&" after it, from removing past the end.
        query.remove_prefix(std::min(query.size(), pair.size() + 1));
        if (pair.empty()) {
            continue; // "a=1&&b=2", as forms may send
        }
        const std::size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        // A name without "=" gets an empty value, which the later range or points check rejects.
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        std::optional<std::string_view>* slot = name == "range"    ? &range
                                                : name == "points" ? &points
                                                                   : nullptr;
        if (slot == nullptr) {
            error = "unknown parameter '" + std::string(name) + "' (expected range and points)";
            return std::nullopt;
        }
        // A repeat is rejected even when it gives the same value.
        if (slot->has_value()) {
            error = "parameter '" + std::string(name) + "' given twice";
            return std::nullopt;
        }
        *slot = value;
    }
    if (!range) {
        error = "range missing: expected range=5m, 1h or 24h";
        return std::nullopt;
    }
    const std::optional<Range> found = FindRange(*range);
    if (!found) {
        error = "range '" + std::string(*range) + "' is not one of 5m, 1h, 24h";
        return std::nullopt;
    }
    // Without a points parameter the default of 600 is used; an empty value still goes through
    // ParsePoints and fails.
    const std::optional<int> count = points ? ParsePoints(*points) : kHistoryDefaultPoints;
    if (!count) {
        error = "points '" + std::string(*points) + "' is not a whole number from 1 to " +
                std::to_string(kHistoryMaxPoints);
        return std::nullopt;
    }
    return HistoryRequest{found->name, found->ms, *count};
}

std::optional<std::string> HistoryJson(const History& history, const HistoryRequest& request) {
    const std::optional<TimeMs> latest = history.Latest();
    if (!latest) {
        return std::nullopt;
    }
    // The end is the first point edge after the latest tick: edges fall on multiples of the step.
    const std::int64_t edge =
        FloorDivide((*latest + 1) * request.points + request.rangeMs - 1, request.rangeMs);
    // A fractional step, as with 1h in 7 points, is floored to whole ms here, while "step" keeps
    // the exact value.
    const TimeMs to = FloorDivide(edge * request.rangeMs, request.points);
    const TimeMs from = to - request.rangeMs;
    const HistoryQueryResult result = history.Query(from, to, request.points);

    Json series = Json::array();
    for (const SensorInfo& info : g_sensors) {
        series.push_back(Series(info, result.Of(info.sensor)));
    }
    const Json answer{
        {"range", request.range},
        {"start", from},
        {"step", static_cast<double>(request.rangeMs) / request.points},
        {"points", request.points},
        {"series", std::move(series)},
    };
    return answer.dump();
}
