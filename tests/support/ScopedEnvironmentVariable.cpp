/*
 * Saves an environment variable's value, then sets or removes it, and on destruction writes the
 * saved value back or removes the variable if there was none. On Windows it uses the
 * wide-character C runtime calls, converting UTF-8 both ways; elsewhere it uses getenv, setenv and
 * unsetenv.
 */
#include "support/ScopedEnvironmentVariable.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

namespace {

std::wstring Wide(const std::string& text) {
    // A first call with no buffer returns the needed length; the second fills a string of exactly
    // that size, and empty text yields an empty result.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    // Same two-call sizing as Wide, in the other direction.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
    return narrow;
}

std::optional<std::string> Get(const std::string& name) {
    if (const wchar_t* value = _wgetenv(Wide(name).c_str())) {
        return Narrow(value);
    }
    return std::nullopt;
}

// An empty value removes the variable, from the C runtime's copy and the process's alike.
void Set(const std::string& name, const std::optional<std::string>& value) {
    _wputenv_s(Wide(name).c_str(), value ? Wide(*value).c_str() : L"");
}

} // namespace
#else
namespace {

std::optional<std::string> Get(const std::string& name) {
    if (const char* value = std::getenv(name.c_str())) {
        return value;
    }
    return std::nullopt;
}

void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        // The final 1 makes setenv overwrite a value that already exists.
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

} // namespace
#endif

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name,
                                                     const std::optional<std::string>& value)
    : m_name(std::move(name)), m_previous(Get(m_name)) {
    Set(m_name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    Set(m_name, m_previous);
}
