#pragma once

#include "framework/MessageMap.h"

// What a command-routing request asks for.
enum class CmdCode {
    Command,           // run the command handler
    UpdateCommandUi,   // run the command-UI update handler; extra is the CCmdUI*
    HasCommandHandler, // only report whether a command handler exists
};

// Anything that has a message map and takes routed commands.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    virtual const MessageMap* GetMessageMap() const { return nullptr; }
    // TRUE when this target has an entry for the request (and, unless only asked, ran it).
    virtual BOOL OnCmdMsg(UINT id, CmdCode code, void* extra);
};
