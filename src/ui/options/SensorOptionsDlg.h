#pragma once

#include "framework/CDialog.h"
#include "res/resource.h"
#include "settings/Settings.h"

// The sensors window, opened from the options window: each sensor's name, correction, spike
// check and whether it is ignored, and each alarm's hold. OK checks its fields, telling what is
// wrong with which field while the window stays open; the options window saves what it gives.
class CSensorOptionsDlg : public CDialog {
public:
    enum { IDD = IDD_SENSOR_OPTIONS };

    explicit CSensorOptionsDlg(const Settings& settings);

    // After OK: `settings` with this window's values.
    const Settings& Values() const { return m_settings; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    Settings m_settings;
};
