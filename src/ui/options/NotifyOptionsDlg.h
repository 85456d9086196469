#pragma once

#include "framework/CDialog.h"
#include "notify/Notifier.h"
#include "res/resource.h"
#include "settings/NotifySettings.h"

#include <memory>
#include <string>

// The notifications window, opened from the options window: the notify targets in a list, the
// selected one's fields (secrets shown hidden), the events it wants, and a test sent to the
// targets as they stand in the window. The test runs on a thread of its own; the window stays
// usable and shows "no answer" once kTestAnswerLimitMs passed. OK checks the targets, telling
// what is wrong while the window stays open; the options window saves what it gives.
class CNotifyOptionsDlg : public CDialog {
public:
    enum { IDD = IDD_NOTIFY_OPTIONS };

    static constexpr UINT kTestAnswerLimitMs = 15'000;

    // `test` sends the test (none: the test button stays disabled).
    CNotifyOptionsDlg(const NotifySettings& settings, NotifyTargetsTest test);
    ~CNotifyOptionsDlg() override;

    // After OK: the targets as the window left them.
    const NotifySettings& Values() const { return m_settings; }

protected:
    const MessageMap* GetMessageMap() const override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnSelect();
    void OnAdd();
    void OnRemove();
    void OnTypeChosen();
    void OnTest();
    void OnTestAnswered();
    void OnTimer(UINT_PTR timer);

private:
    struct TestRun;

    void ShowList();
    void ShowTarget(int index);
    // The shown target's fields back into the settings; false (with `problem`) when a field
    // holds what cannot be taken.
    bool KeepShown(std::string& problem);
    // Keeps the shown fields and checks every target; false after telling what is wrong.
    bool TakeFields();
    void EnableFields();
    void EndTestRun();

    NotifySettings m_settings;
    NotifyTargetsTest m_test;
    int m_shown = -1;
    std::shared_ptr<TestRun> m_run;
};
