/*
 * Turns notify targets into the text the notifications window shows, and reads that text back. It
 * covers a one-line summary for the list, headers with their values hidden, arguments one per
 * line, and the answers of a test. Controls get wide text joined with CRLF, while settings keep
 * UTF-8, and hidden header values are restored from the saved headers on the way back.
 */
#include "ui/options/NotifyTargetText.h"

#include "framework/Gbk.h"
#include "framework/TextLanguage.h"
#include "settings/NotifySection.h"

#include <algorithm>

namespace {

constexpr const char* kDeliveredText = "已送达";
constexpr const char* kNotDeliveredText = "未送达";
constexpr const char* kNoAnswerText = "无应答";
constexpr std::wstring_view kLineBreak = L"\r\n";
constexpr std::string_view kBlanks = " \t";

std::wstring Shown(const char* text) {
    return WideFromGbk(ShownText(text));
}

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

// Splits on \n and drops a \r before it; the added \n makes the last line count, so "a\r\nb" gives
// {"a", "b"} and empty text gives one empty line.
std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wstring line;
    for (const wchar_t c : text + L"\n") {
        if (c == L'\n') {
            if (!line.empty() && line.back() == L'\r') {
                line.pop_back();
            }
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

// Lines are joined by CRLF, the line break a multiline edit control shows.
std::wstring Joined(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (const std::wstring& line : lines) {
        text += (text.empty() ? L"" : std::wstring(kLineBreak)) + line;
    }
    return text;
}

} // namespace

std::wstring TargetLine(const NotifyTarget& target) {
    std::string where = target.url;
    // A command target shows its arguments joined by spaces in place of the URL.
    if (target.type == NotifyTargetType::Command) {
        where.clear();
        for (const std::string& argument : target.argv) {
            where += (where.empty() ? "" : " ") + argument;
        }
    }
    return WideFromUtf8(target.name + "  " + std::string(NotifyTargetTypeName(target.type)) + "  " +
                        where);
}

std::wstring HiddenHeadersText(const NotifyHeaders& headers) {
    std::vector<std::wstring> lines;
    for (const auto& [name, value] : headers) {
        lines.push_back(WideFromUtf8(name) + L": " + std::wstring(kHiddenSecretText));
    }
    return Joined(lines);
}

NotifyHeaders HeadersFromText(const std::wstring& text, const NotifyHeaders& saved) {
    NotifyHeaders headers;
    for (const std::wstring& line : Lines(text)) {
        const std::size_t colon = line.find(L':');
        // Lines without a colon are dropped.
        if (colon == std::wstring::npos) {
            continue;
        }
        std::string name = Trimmed(Utf8FromWide(line.substr(0, colon)));
        std::string value = Trimmed(Utf8FromWide(line.substr(colon + 1)));
        // A value left as the hidden marker takes the saved value of the first header with the
        // same name, or empty when that name is not among the saved headers, so renaming a hidden
        // header loses its value.
        if (WideFromUtf8(value) == kHiddenSecretText) {
            const auto kept = std::ranges::find(saved, name, &NotifyHeaders::value_type::first);
            value = kept != saved.end() ? kept->second : std::string();
        }
        headers.emplace_back(std::move(name), std::move(value));
    }
    return headers;
}

std::wstring LinesText(const std::vector<std::string>& items) {
    std::vector<std::wstring> lines;
    for (const std::string& item : items) {
        lines.push_back(WideFromUtf8(item));
    }
    return Joined(lines);
}

std::vector<std::string> LinesFromText(const std::wstring& text) {
    std::vector<std::string> items;
    for (const std::wstring& line : Lines(text)) {
        // Blank lines are dropped; the rest are kept untrimmed.
        if (!line.empty()) {
            items.push_back(Utf8FromWide(line));
        }
    }
    return items;
}

std::wstring AnswersText(const std::vector<Notifier::TestAnswer>& answers) {
    std::vector<std::wstring> lines;
    for (const auto& [target, result] : answers) {
        lines.push_back(WideFromUtf8(target) + L": " +
                        Shown(result.delivered ? kDeliveredText : kNotDeliveredText) + L" (" +
                        WideFromUtf8(result.answer) + L")");
    }
    return Joined(lines);
}

// One no-answer line for each target in `targets`, shown when the test time runs out.
std::wstring NoAnswersText(const NotifySettings& targets) {
    std::vector<std::wstring> lines;
    for (const NotifyTarget& target : targets.targets) {
        lines.push_back(WideFromUtf8(target.name) + L": " + Shown(kNoAnswerText));
    }
    return Joined(lines);
}
