/*
 * Looks a command up in the target's message map and runs the handler it finds.
 */
#include "framework/CCmdTarget.h"

BOOL CCmdTarget::OnCmdMsg(UINT id, CmdCode code, void* extra) {
    const EntryKind kind =
        code == CmdCode::UpdateCommandUi ? EntryKind::UpdateCommandUi : EntryKind::Command;
    const MessageMapEntry* entry = FindEntry(GetMessageMap(), kind, id);
    if (entry == nullptr) {
        return FALSE;
    }
    // A HasCommandHandler request is looked up as a command entry, and no handler is run for it.
    if (code != CmdCode::HasCommandHandler) {
        entry->thunk(*this, WM_COMMAND, id, reinterpret_cast<LPARAM>(extra));
    }
    return TRUE;
}
