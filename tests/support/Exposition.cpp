/*
 * Parses Prometheus text exposition output so tests can check metrics. ReadExposition splits the
 * text at line feeds and hands each line to Reading. Reading stores HELP and TYPE lines per
 * family, skips other comments and blank lines, and parses samples through LineReader. Each
 * problem is recorded as a message in errors and reading goes on. SamplesOf and Value then look
 * samples up by name and labels.
 */
#include "support/Exposition.h"

#include <cctype>
#include <cstdlib>
#include <set>

namespace {

bool IsNameStart(char c) {
    // Colons are allowed as in metric names; label names go through the same check.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

// Reads one line from left to right; any failure leaves `ok` false.
class LineReader {
public:
    explicit LineReader(std::string_view line) : m_rest(line) {}

    bool ok = true;

    bool AtEnd() const { return m_rest.empty(); }

    bool Take(char c) {
        if (!m_rest.empty() && m_rest.front() == c) {
            m_rest.remove_prefix(1);
            return true;
        }
        return false;
    }

    std::string Name() {
        std::size_t n = 0;
        // The first character must be a name start and later ones may also be digits; e.g. from
        // "http_2xx{" this takes "http_2xx".
        while (n < m_rest.size() && (n == 0 ? IsNameStart(m_rest[n]) : IsNameChar(m_rest[n]))) {
            ++n;
        }
        // ok only ever goes from true to false, so one failure spoils the line whatever is read
        // after it.
        ok = ok && n > 0;
        return Advance(n);
    }

    // Up to the next space or the end.
    std::string Token() {
        // find gives npos when there is no space, and min turns that into the rest of the line.
        const std::size_t n = std::min(m_rest.find(' '), m_rest.size());
        ok = ok && n > 0;
        return Advance(n);
    }

    std::string Rest() { return Advance(m_rest.size()); }

    // A double-quoted label value with \\, \" and \n escapes.
    std::string QuotedValue() {
        std::string value;
        ok = ok && Take('"');
        while (ok && !Take('"')) {
            if (m_rest.empty()) {
                ok = false;
            } else if (Take('\\')) {
                // Any other escaped character goes through Fail, which appends a NUL and ends the
                // loop with ok false.
                value += Take('n') ? '\n' : Take('\\') ? '\\' : Take('"') ? '"' : Fail();
            } else {
                value += m_rest.front();
                m_rest.remove_prefix(1);
            }
        }
        return value;
    }

private:
    char Fail() {
        ok = false;
        return '\0';
    }

    std::string Advance(std::size_t n) {
        std::string taken(m_rest.substr(0, n));
        m_rest.remove_prefix(n);
        return taken;
    }

    std::string_view m_rest;
};

// A float as Go reads it, "+Inf" and "NaN" included.
std::optional<double> Number(const std::string& text) {
    char* end = nullptr;
    // strtod also takes "+Inf", "NaN" and exponents; anything left unread, e.g. the x of "1.5x",
    // rejects the whole text.
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<ExpositionSample> ReadSample(std::string_view line) {
    LineReader reader(line);
    // The value and the timestamped flag are filled in only once the rest of the line has been
    // read.
    ExpositionSample sample{reader.Name(), {}, 0, false};
    if (reader.Take('{')) {
        while (reader.ok && !reader.Take('}')) {
            std::string name = reader.Name();
            reader.ok = reader.ok && reader.Take('=');
            sample.labels[name] = reader.QuotedValue();
            // The comma is optional, so a trailing comma before '}' passes, and so do labels with
            // no comma between them.
            reader.Take(',');
        }
    }
    reader.ok = reader.ok && reader.Take(' ');
    const std::optional<double> value = Number(reader.Token());
    if (!reader.AtEnd()) {
        reader.ok = reader.ok && reader.Take(' ');
        // A timestamp is only noted, never kept. One that is not a number leaves timestamped false
        // but still lets the line through.
        sample.timestamped = Number(reader.Token()).has_value();
    }
    // E.g. "up 1" gives name "up", no labels and value 1, while "up" alone fails for want of the
    // space.
    if (!reader.ok || !value || !reader.AtEnd()) {
        return std::nullopt;
    }
    sample.value = *value;
    return sample;
}

class Reading {
public:
    explicit Reading(Exposition& exposition) : m_out(exposition) {}

    void Line(std::string_view line) {
        if (line.starts_with("# HELP ") || line.starts_with("# TYPE ")) {
            Descriptor(line);
        } else if (line.empty() || line.starts_with('#')) {
            return;
        } else if (std::optional<ExpositionSample> sample = ReadSample(line)) {
            Sample(std::move(*sample));
        } else {
            Error("not a sample", line);
        }
    }

private:
    void Descriptor(std::string_view line) {
        // "# HELP " and "# TYPE " have the same length, so one cut fits both.
        LineReader reader(line.substr(std::string_view("# HELP ").size()));
        const std::string name = reader.Name();
        const bool help = line.starts_with("# HELP");
        reader.ok = reader.ok && reader.Take(' ');
        // HELP text keeps the rest of the line, spaces included; TYPE takes one word, which must
        // end the line.
        const std::string text = help ? reader.Rest() : reader.Token();
        if (!reader.ok || !reader.AtEnd()) {
            Error("not a HELP or TYPE line", line);
            return;
        }
        // The family is created on its first HELP or TYPE. A repeated one is reported, but its
        // text still replaces the earlier one.
        std::optional<std::string>& field =
            help ? m_out.families[name].help : m_out.families[name].type;
        if (field) {
            Error("a second HELP or TYPE", line);
        }
        // m_seen holds every name whose samples have been read, so a TYPE must come before any of
        // them.
        if (!help && m_seen.contains(name)) {
            Error("TYPE after the family's samples", line);
        }
        field = text;
    }

    void Sample(ExpositionSample sample) {
        // A name's samples must be consecutive; coming back to an earlier name after another one
        // is reported, yet the sample is still kept.
        if (sample.name != m_current && m_seen.contains(sample.name)) {
            Error("the family's samples are not together", sample.name);
        }
        m_current = sample.name;
        m_seen.insert(sample.name);
        m_out.samples.push_back(std::move(sample));
    }

    void Error(std::string_view what, std::string_view line) {
        m_out.errors.push_back(std::string(what) + ": " + std::string(line));
    }

    Exposition& m_out;
    std::string m_current;
    std::set<std::string> m_seen;
};

} // namespace

std::vector<ExpositionSample> Exposition::SamplesOf(std::string_view name) const {
    std::vector<ExpositionSample> found;
    for (const ExpositionSample& sample : samples) {
        if (sample.name == name) {
            found.push_back(sample);
        }
    }
    return found;
}

// Labels must match exactly, so a subset of them finds nothing, and the first matching sample
// wins.
std::optional<double> Exposition::Value(std::string_view name, const Labels& labels) const {
    for (const ExpositionSample& sample : samples) {
        if (sample.name == name && sample.labels == labels) {
            return sample.value;
        }
    }
    return std::nullopt;
}

Exposition ReadExposition(std::string_view text) {
    Exposition exposition;
    Reading reading(exposition);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            reading.Line(text);
            // The final line is still read, but text that does not end in a line feed is reported.
            exposition.errors.push_back("the last line has no line feed");
            break;
        }
        reading.Line(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return exposition;
}
