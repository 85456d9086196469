#pragma once

#include "framework/CDialog.h"
#include "res/resource.h"
#include "settings/Settings.h"

#include <cstddef>
#include <vector>

// The voltage profiles window, opened from the options window: named profiles, each rail's value
// chosen from those the board accepts, and the profile applied at the start with the run time
// that counts a start as good. OK checks the profiles, telling what is wrong while the window
// stays open; the options window saves what it gives.
class CProfileOptionsDlg : public CDialog {
public:
    enum { IDD = IDD_PROFILE_OPTIONS };

    explicit CProfileOptionsDlg(const Settings& settings);

    // After OK: `settings` with this window's profiles and apply-at-start choice.
    const Settings& Values() const { return m_settings; }

protected:
    const MessageMap* GetMessageMap() const override;
    BOOL OnInitDialog() override;
    // The list's selection, the name's edits and the boxes' choices.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

    void OnAdd();
    void OnRemove();

private:
    // Shows the profile at `index` in the fields, or empties them when there is none.
    void ShowProfile(std::size_t index);
    // Takes the fields into the profile shown.
    void TakeFields();
    // Lists the profiles' names in the list and in the start box, keeping the start's choice.
    void ListNames();
    void EnableFields();

    Settings m_settings;
    std::vector<VoltageProfile> m_profiles;
    StartProfileSettings m_start;
    std::size_t m_shown = 0; // the profile in the fields; m_profiles.size() when none
    bool m_showing = false;  // the fields are being filled, not edited
};
