#pragma once

#include <windows.h>

#include <span>

class CCmdTarget;

// What an entry of a message map answers to.
enum class EntryKind { Message, Command, UpdateCommandUi };

// Calls one handler with the message's arguments unpacked; returns the message result.
using HandlerThunk = LRESULT (*)(CCmdTarget& target, UINT message, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    EntryKind kind;
    UINT code; // the window message, or the command id
    HandlerThunk thunk;
};

// A class's message map: its own entries, then its base class's map.
struct MessageMap {
    const MessageMap* base;
    std::span<const MessageMapEntry> entries;
};

// The entry for window message `message` (or command `id` of `kind`), searching up the bases.
const MessageMapEntry* FindEntry(const MessageMap* map, EntryKind kind, UINT code);

// The obsolete combined colour message stands for every WM_CTLCOLOR* message in a map.
inline constexpr UINT WM_CTLCOLOR = 0x0019;
