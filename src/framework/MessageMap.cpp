/*
 * Finds the message-map entry for a message or command, searching a class's own entries before
 * those of its bases.
 */
#include "framework/MessageMap.h"

namespace {

bool Matches(const MessageMapEntry& entry, EntryKind kind, UINT code) {
    if (entry.kind != kind) {
        return false;
    }
    // A WM_CTLCOLOR entry answers each message from WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC.
    if (kind == EntryKind::Message && entry.code == WM_CTLCOLOR) {
        return code >= WM_CTLCOLORMSGBOX && code <= WM_CTLCOLORSTATIC;
    }
    return entry.code == code;
}

} // namespace

const MessageMapEntry* FindEntry(const MessageMap* map, EntryKind kind, UINT code) {
    // The first match wins, so an entry in a derived class hides an entry for the same code in its
    // base.
    for (; map != nullptr; map = map->base) {
        for (const MessageMapEntry& entry : map->entries) {
            if (Matches(entry, kind, code)) {
                return &entry;
            }
        }
    }
    return nullptr;
}
