/*
 * Saves the screen's view of a window's whole rectangle as a 24-bit bottom-up BMP. It takes the
 * pixels from ScreenPixels and writes each COLORREF in the blue, green, red byte order the file
 * format uses.
 */
#include "WindowShot.h"

#include "WindowPixels.h"

#include <cstdint>
#include <fstream>
#include <vector>

bool SaveWindowShot(HWND window, const std::wstring& path) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const ScreenPixels pixels(rect);
    // Each BMP row is padded to a multiple of 4 bytes; e.g. width 5 needs 15 bytes and is stored
    // in 16.
    const int rowBytes = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{sizeof info, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(rowBytes * height);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowBytes) * height);
    for (int y = 0; y < height; ++y) {
        // A positive biHeight means the rows are stored bottom-up, so screen row y goes to file
        // row height - 1 - y.
        std::uint8_t* row = rows.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const COLORREF colour = pixels.At(rect.left + x, rect.top + y);
            row[3 * x] = GetBValue(colour);
            row[3 * x + 1] = GetGValue(colour);
            row[3 * x + 2] = GetRValue(colour);
        }
    }
    std::ofstream out(path.c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(rows.data()),
              static_cast<std::streamsize>(rows.size()));
    return static_cast<bool>(out);
}
