#pragma once

#include "framework/CWnd.h"
#include "readings/History.h"
#include "session/MonitoringSession.h"
#include "ui/history/HistoryPlotPainter.h"

// The history window's plots as a control of its own: each paint queries the session's history
// for one column per pixel into storage it keeps, draws off screen and copies the picture to the
// window in one step.
class CHistoryPlots : public CWnd {
public:
    // The window class the history window's template names.
    static constexpr const wchar_t* kClassName = L"SorvaneHistoryPlots";
    // Registers the class; later calls do nothing.
    static void RegisterWindowClass();

    explicit CHistoryPlots(const MonitoringSession& session) : m_session(session) {}
    ~CHistoryPlots() override;

    // Takes over the control `hwnd` of the window's template.
    void Attach(HWND hwnd) { SubclassWindow(hwnd); }
    // Shows [now - span, now) from the next paint on.
    void Show(TimeMs now, TimeMs span);

protected:
    const MessageMap* GetMessageMap() const override;

    void OnPaint();
    BOOL OnEraseBkgnd();
    void OnDestroy();

private:
    // The off-screen picture, made again when the control's size has changed.
    void PrepareBuffer(HDC windowDc, SIZE size);
    void ReleaseBuffer();

    const MonitoringSession& m_session;
    HistoryPlotPainter m_painter;
    HistoryQueryResult m_columns;
    HDC m_bufferDc = nullptr;
    HBITMAP m_buffer = nullptr;
    HGDIOBJ m_originalBitmap = nullptr;
    SIZE m_bufferSize{};
    TimeMs m_now = 0;
    TimeMs m_span = 1;
};
