// The main dialog's painting: the banner strip, and the icon while minimised.
#include "ui/main/SorvaneDlg.h"

#include "framework/CPaintDC.h"
#include "paint/BannerPicture.h"

void CSorvaneDlg::OnPaint() {
    CPaintDC dc(this);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    const SIZE size{window.right - window.left, window.bottom - window.top};

    ForEachBannerPixel(g_dwBannerPixels, kBannerKey, [&dc](int x, int y, std::uint32_t colour) {
        ::SetPixel(dc.m_hDC, x, y, colour);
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
