/*
 * Draws the history plots off screen and copies the picture to the control. Show only stores the
 * span and invalidates. Each WM_PAINT sizes the buffer to the client area, sets the painter's DPI,
 * asks the painter for the data area so the history is queried one column per pixel, then paints.
 * The buffer lasts from paint to paint and is released on WM_DESTROY or in the destructor,
 * whichever comes first.
 */
#include "ui/history/HistoryPlots.h"

#include "framework/CPaintDC.h"
#include "framework/MessageMapEntries.h"
#include "framework/WindowDpi.h"

#include <algorithm>

void CHistoryPlots::RegisterWindowClass() {
    // The static's initialiser runs once, on the first call, so the class is registered at most
    // once per process.
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        // The class procedure is the default one: the control gets its handlers when Attach
        // subclasses it.
        windowClass.lpfnWndProc = &::DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass);
    }();
    static_cast<void>(registered);
}

CHistoryPlots::~CHistoryPlots() {
    // Does nothing when OnDestroy has already released the buffer.
    ReleaseBuffer();
}

const MessageMap* CHistoryPlots::GetMessageMap() const {
    static constexpr MessageMapEntry entries[] = {
        MessageEntry<WM_PAINT, &CHistoryPlots::OnPaint>(),
        MessageEntry<WM_ERASEBKGND, &CHistoryPlots::OnEraseBkgnd>(),
        MessageEntry<WM_DESTROY, &CHistoryPlots::OnDestroy>(),
    };
    static const MessageMap map{nullptr, entries};
    return &map;
}

void CHistoryPlots::Show(TimeMs now, TimeMs span) {
    m_now = now;
    m_span = span;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CHistoryPlots::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    PrepareBuffer(dc.m_hDC, {client.right, client.bottom});
    // The DPI is read at every paint, so a move to a monitor of another DPI shows at the next
    // paint.
    m_painter.UseDpi(WindowDpi(m_hWnd));
    const auto font =
        reinterpret_cast<HFONT>(::SendMessageW(::GetParent(m_hWnd), WM_GETFONT, 0, 0));
    const RECT data = m_painter.DataArea(m_bufferDc, font, client);
    // For example, a span of one hour ending at 10:00 starts at 09:00; the initial span of 1 ms
    // keeps from below to before any Show.
    const TimeMs from = m_now - m_span;
    // A data area 600 pixels wide asks for 600 columns, written into storage kept between paints.
    m_session.ReadingsHistory().Query(from, m_now, static_cast<int>(data.right - data.left),
                                      m_columns);
    const PlotScene scene{m_columns,
                          from,
                          m_now,
                          m_session.AlarmState().Configured(),
                          m_session.LastSettingTime(),
                          m_session.JournaledSettingTimes()};
    m_painter.Paint(m_bufferDc, font, client, scene);
    ::BitBlt(dc.m_hDC, 0, 0, client.right, client.bottom, m_bufferDc, 0, 0, SRCCOPY);
}

// The paint covers every pixel: erasing first would only flicker.
BOOL CHistoryPlots::OnEraseBkgnd() {
    return TRUE;
}

void CHistoryPlots::OnDestroy() {
    ReleaseBuffer();
    m_columns = {};
    Default();
}

void CHistoryPlots::PrepareBuffer(HDC windowDc, SIZE size) {
    if (m_bufferDc != nullptr && size.cx == m_bufferSize.cx && size.cy == m_bufferSize.cy) {
        return;
    }
    ReleaseBuffer();
    m_bufferDc = ::CreateCompatibleDC(windowDc);
    // At least one pixel each way, so an empty client area still gets a bitmap; it is compatible
    // with the window's DC, not the memory DC.
    m_buffer = ::CreateCompatibleBitmap(windowDc, std::max(size.cx, 1L), std::max(size.cy, 1L));
    m_originalBitmap = ::SelectObject(m_bufferDc, m_buffer);
    // The unclamped size is kept, so a zero-sized client compares equal at the next paint and the
    // buffer is reused.
    m_bufferSize = size;
}

void CHistoryPlots::ReleaseBuffer() {
    if (m_bufferDc == nullptr) {
        return;
    }
    ::SelectObject(m_bufferDc, m_originalBitmap);
    ::DeleteObject(m_buffer);
    ::DeleteDC(m_bufferDc);
    // Cleared so a second call and PrepareBuffer's check both see no buffer.
    m_bufferDc = nullptr;
    m_buffer = nullptr;
}
