/*
 * Connects the options window's logon check box to a logon task store. Show sets the tick from a
 * fresh query, and Click registers or removes the task and then shows the state again, so the box
 * follows the store whatever the outcome.
 */
#include "ui/options/LogonTaskBox.h"

#include "framework/AfxMessageBox.h"
#include "framework/Gbk.h"
#include "framework/ModulePath.h"
#include "framework/TextLanguage.h"
#include "platform/win/Win32Error.h"
#include "ui/text/Utf8Text.h"

#include <string>

namespace {

constexpr const char* kNotRegisteredText = "无法设置登录时启动：";
constexpr const char* kNotRemovedText = "无法取消登录时启动：";
constexpr const char* kNeedsAdministratorText = "需要管理员权限。";

std::string Reason(const std::error_code& error) {
    return IsWin32Error(error, ERROR_ACCESS_DENIED) ? ShownText(kNeedsAdministratorText)
                                                    : GbkFromUtf8(error.message());
}

} // namespace

void LogonTaskBox::Show(HWND box) {
    bool exists = false;
    // A failed query leaves the box clear, the same as a missing task.
    const bool known = !m_store.Query(exists);
    ::SendMessageW(box, BM_SETCHECK, known && exists ? BST_CHECKED : BST_UNCHECKED, 0);
}

void LogonTaskBox::Click(HWND box) {
    const bool ticked = ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (const std::error_code error = ticked ? m_store.Remove() : m_store.Register()) {
        AfxMessageBox(ShownText(ticked ? kNotRemovedText : kNotRegisteredText) + "\n" +
                      Reason(error));
    }
    Show(box);
}

LogonTaskStore& ThisProgramsLogonTask() {
    // Built on the first call only; each later call returns the same object.
    static ScheduledLogonTask task = ScheduledLogonTask::ForCurrentUser(ExecutablePath());
    return task;
}
