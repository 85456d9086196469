// The main dialog's painting: the banner strip, and the icon while minimised.
#include "ui/main/SorvaneDlg.h"

#include "framework/CPaintDC.h"
#include "framework/WindowDpi.h"
#include "paint/BannerPicture.h"

void CSorvaneDlg::OnPaint() {
    CPaintDC dc(this);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    const SIZE size{window.right - window.left, window.bottom - window.top};

    // At the standard resolution a pixel of the picture is a pixel of the screen; at others a
    // block of the size the scale gives it.
    const UINT dpi = WindowDpi(m_hWnd);
    ForEachBannerPixel(g_dwBannerPixels, kBannerKey,
                       [&dc, dpi](int x, int y, std::uint32_t colour) {
                           if (dpi == kStandardDpi) {
                               ::SetPixel(dc.m_hDC, x, y, colour);
                               return;
                           }
                           const RECT block{ScaledToDpi(x, dpi), ScaledToDpi(y, dpi),
                                            ScaledToDpi(x + 1, dpi), ScaledToDpi(y + 1, dpi)};
                           ::SetBkColor(dc.m_hDC, colour);
                           ::ExtTextOutW(dc.m_hDC, 0, 0, ETO_OPAQUE, &block, nullptr, 0, nullptr);
                       });

    // The region covers the whole window; setting it again for the same size would only make the
    // platform paint once more.
    if (size.cx != m_regionSize.cx || size.cy != m_regionSize.cy) {
        const HRGN region = ::CreateRectRgn(0, 0, size.cx, size.cy);
        if (::SetWindowRgn(m_hWnd, region, TRUE)) {
            m_regionSize = size;
        } else {
            ::DeleteObject(region);
        }
    }

    if (IsIconic()) {
        // The first context has validated the window, and a region set again would have made it
        // invalid once more; without that the icon's context would have nothing to paint in.
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        CPaintDC iconDc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(iconDc.m_hDC), 0);
        const int cxIcon = ::GetSystemMetrics(SM_CXICON);
        const int cyIcon = ::GetSystemMetrics(SM_CYICON);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        const int x = (client.right - client.left - cxIcon + 1) / 2;
        const int y = (client.bottom - client.top - cyIcon + 1) / 2;
        ::DrawIcon(iconDc.m_hDC, x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CSorvaneDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CSorvaneDlg::OnDpiChanged(UINT, const RECT* suggested) {
    ::SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
