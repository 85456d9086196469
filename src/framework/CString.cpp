#include "framework/CString.h"

#include "framework/Gbk.h"

#include <cstdarg>
#include <cstdio>

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    assign(text);
}

BOOL CString::LoadString(UINT id) {
    const wchar_t* resource = nullptr;
    const int length =
        ::LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&resource), 0);
    assign(GbkFromWide(std::wstring_view(resource, length > 0 ? length : 0)));
    return !empty();
}
