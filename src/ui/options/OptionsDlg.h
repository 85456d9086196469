#pragma once

#include "framework/CDialog.h"
#include "notify/Notifier.h"
#include "res/resource.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "ui/options/LanguageBox.h"
#include "ui/options/LogonTaskBox.h"

// The options window: alarm limits, the thermal guard, the CSV log and the export. OK checks
// every field, telling what is wrong with which field while the window stays open, then saves
// the settings file in one step; Cancel changes nothing.
class COptionsDlg : public CDialog {
public:
    enum { IDD = IDD_OPTIONS };

    // Shows `settings`; OK saves into `file` (none: nothing is saved). The logon box registers
    // and removes `logonTask` at once, whatever OK or Cancel do.
    COptionsDlg(const Settings& settings, SettingsFile* file,
                LogonTaskStore& logonTask = ThisProgramsLogonTask());

    // After OK: the settings as saved.
    const Settings& Values() const { return m_settings; }
    // How the notifications window sends its test (none: it cannot).
    void UseNotifyTest(NotifyTargetsTest test) { m_notifyTest = std::move(test); }

protected:
    const MessageMap* GetMessageMap() const override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnBrowseLog();
    void OnBrowseTextfile();
    void OnStartAtLogon();
    // Opens the sensors window; what it gives is saved with the rest on OK.
    void OnSensors();
    // Opens the notifications window; what it gives is saved with the rest on OK.
    void OnNotify();
    // Opens the voltage profiles window; what it gives is saved with the rest on OK.
    void OnProfiles();

private:
    // Reads every field into `settings`; the problems found, one line each, and the first
    // field at fault.
    std::string ReadFields(Settings& settings, int& firstBadControl) const;
    void BrowseInto(int control, const char* title);

    Settings m_settings;
    SettingsFile* m_file;
    LogonTaskBox m_logonBox;
    LanguageBox m_languageBox;
    NotifyTargetsTest m_notifyTest;
};
