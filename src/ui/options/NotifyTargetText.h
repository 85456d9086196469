#pragma once

#include "notify/Notifier.h"
#include "settings/NotifySettings.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the notifications window shows of a target and reads back from its fields.

using NotifyHeaders = std::vector<std::pair<std::string, std::string>>;

// What a saved header value shows instead of itself; left as it is, the value is kept.
inline constexpr std::wstring_view kHiddenSecretText = L"********";

// The target's line in the list: its name, its type and where it goes (its URL or its command).
std::wstring TargetLine(const NotifyTarget& target);

// One "name: value" a line, each value hidden.
std::wstring HiddenHeadersText(const NotifyHeaders& headers);
// The headers of `text` (one "name: value" a line); a value still hidden takes the value that
// `saved` holds under its name. Lines without a colon are left out.
NotifyHeaders HeadersFromText(const std::wstring& text, const NotifyHeaders& saved);

// One item a line, and back (empty lines left out).
std::wstring LinesText(const std::vector<std::string>& items);
std::vector<std::string> LinesFromText(const std::wstring& text);

// Each target's answer on a line ("phone: 已送达 (HTTP 200)"), in the program's language.
std::wstring AnswersText(const std::vector<Notifier::TestAnswer>& answers);
// Each target named with "无应答", for a test that ran out of time.
std::wstring NoAnswersText(const NotifySettings& targets);
