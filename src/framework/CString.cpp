/*
 * Loads a string resource as GBK text, in the language it is shown in.
 */
#include "framework/CString.h"

#include "framework/Gbk.h"
#include "framework/TextLanguage.h"

BOOL CString::LoadString(UINT id) {
    const wchar_t* resource = nullptr;
    // A buffer size of 0 makes LoadStringW give a pointer to the unterminated resource text and
    // return its length.
    const int length =
        ::LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&resource), 0);
    assign(ShownText(GbkFromWide(std::wstring_view(resource, length > 0 ? length : 0))));
    return !empty();
}
