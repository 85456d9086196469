#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A reading of the Prometheus text exposition format (0.0.4) for tests: every family's HELP and
// TYPE, every sample, and what breaks the format's rules.

using Labels = std::map<std::string, std::string>;

struct ExpositionSample {
    std::string name;
    Labels labels; // values unescaped
    double value;
    bool timestamped;
};

struct ExpositionFamily {
    std::optional<std::string> help;
    std::optional<std::string> type;
};

struct Exposition {
    std::map<std::string, ExpositionFamily> families;
    std::vector<ExpositionSample> samples; // in the text's order
    // One line per broken rule: a line that does not parse, a second HELP or TYPE for a family,
    // a TYPE after the family's samples, a family's samples not all together.
    std::vector<std::string> errors;

    std::vector<ExpositionSample> SamplesOf(std::string_view name) const;
    // The value of the one sample with exactly this name and these labels.
    std::optional<double> Value(std::string_view name, const Labels& labels = {}) const;
};

Exposition ReadExposition(std::string_view text);
