/*
 * Builds constant message-map entries whose thunks are instantiated at compile time for each
 * handler. Each thunk casts the target back to the handler's class and unpacks wParam and lParam
 * according to the message. It then converts the handler's return value to an LRESULT, using 0
 * when the handler returns nothing. FindEntry finds the entry, and CWnd::OnWndMsg or command
 * routing calls its thunk with the raw message.
 */
#pragma once

// Builders of message-map entries. Each entry holds a thunk generated for its handler, which
// unpacks the message's arguments the way the handler's message defines them:
//   MessageEntry<WM_TIMER, &CMyDlg::OnTimer>()
//   CommandEntry<ID_FILE_EXIT, &CMyDlg::OnFileExit>()
//   UpdateCommandUiEntry<ID_FILE_EXIT, &CMyDlg::OnUpdateFileExit>()

#include "framework/CCmdTarget.h"
#include "framework/CMenu.h"
#include "framework/MessageMap.h"

#include <type_traits>

class CCmdUI;

namespace message_map_detail {

template <class> struct HandlerClass;
// Only non-const member functions match this pattern, so a const handler does not compile as an
// entry.
template <class C, class R, class... A> struct HandlerClass<R (C::*)(A...)> { using type = C; };

template <auto Handler> auto& Target(CCmdTarget& target) {
    // A static_cast with no check: the target must really be an object of the handler's class.
    return static_cast<typename HandlerClass<decltype(Handler)>::type&>(target);
}

template <class R> LRESULT AsResult(R value) {
    // Brushes and other handles are pointers, so they need a reinterpret_cast to become an
    // LRESULT.
    if constexpr (std::is_pointer_v<R>) {
        return reinterpret_cast<LRESULT>(value);
    } else {
        return static_cast<LRESULT>(value);
    }
}

template <UINT Message, auto Handler>
LRESULT MessageThunk(CCmdTarget& target, [[maybe_unused]] UINT message,
                     [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) {
    auto& self = Target<Handler>(target);
    if constexpr (Message == WM_TIMER) {
        (self.*Handler)(static_cast<UINT_PTR>(wParam));
        return 0;
    } else if constexpr (Message == WM_SYSCOMMAND) {
        (self.*Handler)(static_cast<UINT>(wParam), lParam);
        return 0;
    } else if constexpr (Message == WM_INITMENUPOPUP) {
        (self.*Handler)(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam),
                        static_cast<BOOL>(HIWORD(lParam)));
        return 0;
    } else if constexpr (Message == WM_CTLCOLOR) {
        // The third argument is the control type as an offset from WM_CTLCOLORMSGBOX; for example,
        // WM_CTLCOLORSTATIC (0x138) minus 0x132 gives 6, which is CTLCOLOR_STATIC.
        return AsResult((self.*Handler)(reinterpret_cast<HDC>(wParam),
                                        reinterpret_cast<HWND>(lParam),
                                        message - WM_CTLCOLORMSGBOX));
    } else if constexpr (Message == WM_SIZE) {
        (self.*Handler)(static_cast<UINT>(wParam), static_cast<int>(LOWORD(lParam)),
                        static_cast<int>(HIWORD(lParam)));
        return 0;
    } else if constexpr (Message == WM_GETMINMAXINFO) {
        (self.*Handler)(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    } else if constexpr (Message == WM_DPICHANGED) {
        (self.*Handler)(static_cast<UINT>(HIWORD(wParam)), reinterpret_cast<const RECT*>(lParam));
        return 0;
    } else if constexpr (Message == WM_HELP) {
        return AsResult((self.*Handler)(reinterpret_cast<HELPINFO*>(lParam)));
    } else if constexpr (std::is_void_v<decltype((self.*Handler)())>) {
        (self.*Handler)();
        return 0;
    } else {
        return AsResult((self.*Handler)());
    }
}

template <auto Handler> LRESULT CommandThunk(CCmdTarget& target, UINT, WPARAM, LPARAM) {
    (Target<Handler>(target).*Handler)();
    return 0;
}

template <auto Handler>
LRESULT UpdateCommandUiThunk(CCmdTarget& target, UINT, WPARAM, LPARAM extra) {
    (Target<Handler>(target).*Handler)(reinterpret_cast<CCmdUI*>(extra));
    return 0;
}

} // namespace message_map_detail

template <UINT Message, auto Handler> constexpr MessageMapEntry MessageEntry() {
    return {EntryKind::Message, Message, &message_map_detail::MessageThunk<Message, Handler>};
}

template <UINT Id, auto Handler> constexpr MessageMapEntry CommandEntry() {
    return {EntryKind::Command, Id, &message_map_detail::CommandThunk<Handler>};
}

template <UINT Id, auto Handler> constexpr MessageMapEntry UpdateCommandUiEntry() {
    return {EntryKind::UpdateCommandUi, Id, &message_map_detail::UpdateCommandUiThunk<Handler>};
}
