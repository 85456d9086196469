// Start at logon: the task registered through Wine's Task Scheduler and read back through the
// same interface, and the options window's box that registers and removes it.
#include "ModalHarness.h"
#include "ScriptHost.h"

#include "platform/LogonTaskDefinition.h"
#include "platform/win/LogonTask.h"
#include "platform/win/Win32Error.h"
#include "ui/options/OptionsDlg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A fixed name, so that SetUp and TearDown can find and remove a task left behind by an earlier
// run.
constexpr wchar_t kTestTaskName[] = L"Sorvane test logon task";
constexpr wchar_t kProgram[] = L"C:\\Program Files\\Sorvane\\sorvane.exe";

ScheduledLogonTask TestTask() {
    return ScheduledLogonTask(kTestTaskName, CurrentUserId(), kProgram);
}

// A failed Query is recorded as a test failure and then reads as "no task".
bool Exists(LogonTaskStore& store) {
    bool exists = false;
    EXPECT_FALSE(store.Query(exists));
    return exists;
}

// Both tests share one scheduler entry, cleared before each test and again afterwards whatever the
// test left. The result of the removal in TearDown is ignored.
class LogonTaskTest : public testing::Test {
protected:
    // An error_code tests true only when it holds an error, so ASSERT_FALSE demands success.
    // Removing a missing task succeeds, so this also passes when no task is left over.
    void SetUp() override { ASSERT_FALSE(task.Remove()); }
    void TearDown() override { task.Remove(); }

    ScheduledLogonTask task = TestTask();
};

TEST_F(LogonTaskTest, RegisteredTheSchedulerHoldsItAndRemovedItIsGone) {
    EXPECT_FALSE(CurrentUserId().empty());
    EXPECT_NE(CurrentUserId().find(L'\\'), std::wstring::npos) << "DOMAIN\\user";
    EXPECT_FALSE(Exists(task));
    ASSERT_FALSE(task.Register());
    EXPECT_TRUE(Exists(task));
    // A second registration with the task already present must succeed as well.
    ASSERT_FALSE(task.Register()) << "registering again replaces it";
    std::wstring xml;
    ASSERT_FALSE(task.ReadXml(xml));
    // Wine's scheduler gives back the settings it keeps; the trigger, the principal's run level
    // and the action are dropped (the definition itself is checked in LogonTaskDefinitionTest).
    EXPECT_NE(xml.find(L"<Task"), std::wstring::npos) << std::string(xml.begin(), xml.end());
    EXPECT_NE(xml.find(L"<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>"),
              std::wstring::npos);
    EXPECT_NE(xml.find(L"<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>"),
              std::wstring::npos);
    EXPECT_NE(xml.find(L"<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>"), std::wstring::npos);
    ASSERT_FALSE(task.Remove());
    EXPECT_FALSE(Exists(task));
    // A second removal checks that removing a task already gone is reported as success.
    EXPECT_FALSE(task.Remove()) << "removing a missing task succeeds";
}

// A scheduler that refuses every change, as for a user without administrator rights.
class RefusingStore : public LogonTaskStore {
public:
    // Reports that no task exists, so the dialog opens with the box clear, and only the changes
    // are refused.
    std::error_code Query(bool& exists) override {
        exists = false;
        return {};
    }
    std::error_code Register() override { return Win32Error(ERROR_ACCESS_DENIED); }
    std::error_code Remove() override { return Win32Error(ERROR_ACCESS_DENIED); }
};

// BST_INDETERMINATE counts as not ticked.
bool Ticked(HWND box) {
    return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Sends the BN_CLICKED the box itself would send. SendMessage returns only after the dialog's
// handler has run, so the test checks the state right after.
void Click(HWND dialog) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_OPT_START_AT_LOGON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_OPT_START_AT_LOGON)));
}

using OptionsHost = ScriptHost<COptionsDlg>;

TEST_F(LogonTaskTest, TheOptionsBoxShowsTheTaskAndATickRegistersItAndClearingRemovesIt) {
    MessageBoxCloser closer;
    // The dialog gets `task` as its store, so its changes reach the same entry that Exists
    // queries.
    OptionsHost dlg(Settings{}, nullptr, task);
    dlg.Run([&] {
        const HWND box = dlg.GetDlgItem(IDC_OPT_START_AT_LOGON);
        EXPECT_FALSE(Ticked(box));
        Click(dlg.m_hWnd);
        EXPECT_TRUE(Ticked(box));
        EXPECT_TRUE(Exists(task));
        Click(dlg.m_hWnd);
        EXPECT_FALSE(Ticked(box));
        EXPECT_FALSE(Exists(task));
    });
    EXPECT_TRUE(closer.boxes.empty());

    // A task registered outside the dialog must show as ticked when the dialog next opens, so the
    // box takes its state from the store.
    ASSERT_FALSE(task.Register()); // as sorvanectl logon enable does
    OptionsHost again(Settings{}, nullptr, task);
    again.Run([&] { EXPECT_TRUE(Ticked(again.GetDlgItem(IDC_OPT_START_AT_LOGON))); });
}

TEST(LogonTaskBoxTest, ARefusedRegistrationIsToldAndTheBoxStaysClear) {
    MessageBoxCloser closer;
    RefusingStore refusing;
    OptionsHost dlg(Settings{}, nullptr, refusing);
    dlg.Run([&] {
        Click(dlg.m_hWnd);
        // Keeps going until the closer has recorded a message box or the limit of 2000 passes, and
        // only then checks the box.
        PumpUntil([&] { return !closer.boxes.empty(); }, 2000);
        EXPECT_FALSE(Ticked(dlg.GetDlgItem(IDC_OPT_START_AT_LOGON)));
    });
    // Exactly one box: the refusal is told once per click.
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].text, L"无法设置登录时启动：\n需要管理员权限。");
}

} // namespace
