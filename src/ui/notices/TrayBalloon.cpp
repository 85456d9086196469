#include "ui/notices/TrayBalloon.h"

#include "framework/Gbk.h"

#include <algorithm>
#include <iterator>

namespace {

// Copies `text` into `field`, cut to fit with its terminator.
template <std::size_t N> void CopyField(wchar_t (&field)[N], const std::string& text) {
    const std::wstring wide = WideFromGbk(text);
    const std::size_t length = std::min(wide.size(), N - 1);
    std::copy_n(wide.begin(), length, std::begin(field));
    field[length] = L'\0';
}

} // namespace

NOTIFYICONDATAW BalloonRecord(HWND window, UINT iconId, const Notice& notice) {
    NOTIFYICONDATAW record{};
    record.cbSize = NOTIFYICONDATAW_V2_SIZE; // the first form with balloons
    record.hWnd = window;
    record.uID = iconId;
    record.uFlags = NIF_INFO;
    record.dwInfoFlags = NIIF_WARNING;
    CopyField(record.szInfoTitle, notice.title);
    CopyField(record.szInfo, notice.text);
    return record;
}
