// The main dialog's voltage profiles: the tray's "配置" menu and what came of the start profile.
#include "ui/main/SorvaneDlg.h"

#include "framework/TextLanguage.h"
#include "session/WallClock.h"
#include "ui/main/ProfileMenu.h"
#include "ui/text/Utf8Text.h"

namespace {

// Title of the balloon reporting how the start profile went.
constexpr const char* kStartProfileTitle = "启动时应用配置";
constexpr const char* kJournalTitle = "调压记录";
// The error text is appended after the line break.
constexpr const char* kJournalFailedText = "调压记录写入失败（设置本身照常）：\n";

// A profile's name between the texts before and after it, each in the program's language.
std::string AroundProfile(std::string_view before, const std::string& profile,
                          std::string_view after) {
    // Only the profile name is converted from UTF-8; the fixed text before and after it goes
    // through ShownText.
    return ShownText(before) + GbkFromUtf8(profile) + ShownText(after);
}

// Applied and Cleared return an empty string, which the caller takes as nothing to show.
std::string StartProfileNotice(const StartProfileEvent& event) {
    switch (event.kind) {
    case StartProfileEvent::Kind::Skipped:
        return AroundProfile("上次应用配置“", event.profile,
                             "”的运行过早结束（崩溃、死机或重启？），本次启动未应用。");
    case StartProfileEvent::Kind::TurnedOff:
        // An empty detail means the start option was turned off; otherwise the detail says why
        // turning it off failed.
        return AroundProfile("连续第二次启动未应用配置“", event.profile, "”，") +
               (event.detail.empty()
                    ? ShownText("已在设置中关闭“启动时应用配置”，需手动重新开启。")
                    : ShownText("关闭“启动时应用配置”失败：") + GbkFromUtf8(event.detail));
    case StartProfileEvent::Kind::Failed:
        return AroundProfile("配置“", event.profile, "”未能应用：") + GbkFromUtf8(event.detail);
    case StartProfileEvent::Kind::Applied:
    case StartProfileEvent::Kind::Cleared:
        break;
    }
    return {};
}

} // namespace

// Only menu commands (notification code 0) are checked against the tray's profile items, given the
// current profile count; anything that is not a profile item gets -1 and goes to the base class.
BOOL CSorvaneDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int profile =
        HIWORD(wParam) == 0
            ? ProfileOfTrayItem(LOWORD(wParam), m_host.CurrentSettings().profiles.size())
            : -1;
    if (profile < 0) {
        return CDialog::OnCommand(wParam, lParam);
    }
    ApplyProfile(static_cast<std::size_t>(profile));
    return TRUE;
}

void CSorvaneDlg::ApplyProfile(std::size_t index) {
    // The profile is copied out of the settings, and at() throws if the index is past the end of
    // the list.
    const VoltageProfile profile = m_host.CurrentSettings().profiles.at(index);
    TellApplyResult(m_host.Session().ApplyProfile(profile, WallClockNow()));
}

// Applied and cleared pass silently; the rest reach the user in a balloon.
void CSorvaneDlg::StartProfileTold(const StartProfileEvent& event) {
    // Skipped, turned-off and failed starts get a balloon; an empty text means nothing is shown.
    if (const std::string text = StartProfileNotice(event); !text.empty()) {
        ShowNotice({ShownText(kStartProfileTitle), text});
    }
}

// A journal failure only raises a balloon, with no message box, because the setting itself was
// made.
void CSorvaneDlg::JournalFailed(const std::string& error) {
    ShowNotice({ShownText(kJournalTitle), ShownText(kJournalFailedText) + GbkFromUtf8(error)});
}
