/*
 * Gives Windows error numbers an error category whose messages come from FormatMessageW, in the
 * system's language, converted to UTF-8.
 */
#include "platform/win/Win32Error.h"

#include "platform/win/CodePageText.h"

#include <string>

namespace {

bool IsTrailing(wchar_t c) {
    return c == L'\n' || c == L'\r' || c == L'.' || c == L' ';
}

class Win32ErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "win32"; }

    std::string message(int error) const override {
        wchar_t* text = nullptr;
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0,
                       nullptr);
        // When no text is found, `text` stays null and only the number is used.
        std::wstring message = text != nullptr ? text : L"";
        LocalFree(text);
        // Trims line breaks, full stops and spaces from the end: "Access is denied.\r\n" for 5
        // becomes "Access is denied (error 5)".
        while (!message.empty() && IsTrailing(message.back())) {
            message.pop_back();
        }
        const std::string number = "error " + std::to_string(static_cast<DWORD>(error));
        // A number without system text gives just "error N".
        return message.empty() ? number : Utf8FromWide(message) + " (" + number + ")";
    }
};

} // namespace

const std::error_category& Win32Category() {
    static const Win32ErrorCategory category;
    return category;
}
