/*
 * Runs the notifications window on a working copy of the targets in m_settings, with m_shown the
 * index of the target whose fields are on screen (-1 for none). Switching, adding, testing and OK
 * first write the shown fields back with KeepShown. ShowTarget then loads the next target, and
 * EnableFields enables fields by the chosen type. A test hands copies to a detached thread that
 * shares only a TestRun with the window; the answer returns by a posted message, a timer bounds
 * the wait, and EndTestRun stops listening.
 */
#include "ui/options/NotifyOptionsDlg.h"

#include "framework/AfxMessageBox.h"
#include "framework/Gbk.h"
#include "framework/MessageMapEntries.h"
#include "framework/TextLanguage.h"
#include "framework/WindowText.h"
#include "settings/NotifySection.h"
#include "ui/options/FieldText.h"
#include "ui/options/NotifyTargetText.h"
#include "ui/text/Utf8Text.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Posted by the test thread to the window once the answers are stored.
constexpr UINT kTestAnsweredMessage = WM_APP + 1;
constexpr UINT_PTR kTestLimitTimer = 1;
constexpr const char* kSendingText = "正在发送测试通知……";
constexpr const char* kWrongTargetText = "通知目标有误：\n";
constexpr const char* kTimeoutNotANumberText = "“超时”必须是一个数。";
constexpr const char* kNewTargetText = "新目标";
// Combo order: KeepShown maps a list index to kTypes[index], and ShowTarget selects position
// static_cast<WPARAM>(type), so each type's value must equal its place here.
constexpr NotifyTargetType kTypes[] = {NotifyTargetType::Webhook, NotifyTargetType::Ntfy,
                                       NotifyTargetType::Command};
constexpr int kHttpFields[] = {IDC_NOTIFY_URL, IDC_NOTIFY_TOKEN, IDC_NOTIFY_CA_FILE,
                               IDC_NOTIFY_HEADERS};
constexpr int kCommandFields[] = {IDC_NOTIFY_ARGV, IDC_NOTIFY_TIMEOUT};
constexpr int kTargetFields[] = {IDC_NOTIFY_NAME, IDC_NOTIFY_TYPE, IDC_NOTIFY_REMOVE};

// The event check boxes take consecutive ids from IDC_NOTIFY_EVENT_FIRST, one for each kind below
// Test.
int EventControl(int kind) {
    return IDC_NOTIFY_EVENT_FIRST + kind;
}

std::string Utf8Of(HWND control) {
    return Utf8FromWide(WindowTextOf(control));
}

std::string Utf8FromShown(const char* text) {
    return Utf8FromWide(WideFromGbk(ShownText(text)));
}

// The problems the settings file would find in `settings`' targets, one a line.
std::string TargetProblems(const NotifySettings& settings) {
    // Writes the targets as the settings file's notify section and reads them back with the file's
    // own reader, so the window reports the problems that reader finds; the key positions are
    // empty because no file text exists.
    nlohmann::ordered_json document;
    document[std::string(kNotifySectionName)] = NotifySectionJson(settings);
    NotifySettings read;
    std::string problems;
    for (const SettingsError& error : ReadNotifySection(document, JsonKeyPositions{}, read)) {
        problems += (problems.empty() ? "" : "\n") + GbkFromUtf8(error.Message());
    }
    return problems;
}

} // namespace

// A test in flight: its thread tells the window, while it is open, once the answers are in.
struct CNotifyOptionsDlg::TestRun {
    std::mutex mutex;
    HWND window = nullptr; // null once nobody waits for the answers
    std::optional<std::vector<Notifier::TestAnswer>> answers;
};

CNotifyOptionsDlg::CNotifyOptionsDlg(const NotifySettings& settings, NotifyTargetsTest test)
    : CDialog(IDD), m_settings(settings), m_test(std::move(test)) {}

CNotifyOptionsDlg::~CNotifyOptionsDlg() {
    // Detaches the thread from this window, so the thread cannot post to it once it is gone.
    EndTestRun();
}

const MessageMap* CNotifyOptionsDlg::GetMessageMap() const {
    static constexpr MessageMapEntry entries[] = {
        CommandEntry<IDC_NOTIFY_LIST, &CNotifyOptionsDlg::OnSelect>(),
        CommandEntry<IDC_NOTIFY_ADD, &CNotifyOptionsDlg::OnAdd>(),
        CommandEntry<IDC_NOTIFY_REMOVE, &CNotifyOptionsDlg::OnRemove>(),
        CommandEntry<IDC_NOTIFY_TYPE, &CNotifyOptionsDlg::OnTypeChosen>(),
        CommandEntry<IDC_NOTIFY_TEST, &CNotifyOptionsDlg::OnTest>(),
        MessageEntry<kTestAnsweredMessage, &CNotifyOptionsDlg::OnTestAnswered>(),
        MessageEntry<WM_TIMER, &CNotifyOptionsDlg::OnTimer>(),
    };
    static const MessageMap map{CDialog::GetThisMessageMap(), entries};
    return &map;
}

BOOL CNotifyOptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The types go into the combo in kTypes order, and the test button works only when a test
    // function was given.
    for (const NotifyTargetType type : kTypes) {
        ::SendMessageW(GetDlgItem(IDC_NOTIFY_TYPE), CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(WideFromUtf8(NotifyTargetTypeName(type)).c_str()));
    }
    ::EnableWindow(GetDlgItem(IDC_NOTIFY_TEST), m_test ? TRUE : FALSE);
    ShowList();
    ShowTarget(m_settings.targets.empty() ? -1 : 0);
    return TRUE;
}

void CNotifyOptionsDlg::ShowList() {
    const HWND list = GetDlgItem(IDC_NOTIFY_LIST);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const NotifyTarget& target : m_settings.targets) {
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TargetLine(target).c_str()));
    }
}

void CNotifyOptionsDlg::ShowTarget(int index) {
    m_shown = index;
    ::SendMessageW(GetDlgItem(IDC_NOTIFY_LIST), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    NotifyTarget target;
    if (index >= 0) {
        target = m_settings.targets[index];
    } else {
        // The blank target shown for no selection gets no events, so no event box is ticked.
        target.events = 0;
    }
    const auto show = [this](int control, const std::wstring& text) {
        ::SetWindowTextW(GetDlgItem(control), text.c_str());
    };
    show(IDC_NOTIFY_NAME, WideFromUtf8(target.name));
    ::SendMessageW(GetDlgItem(IDC_NOTIFY_TYPE), CB_SETCURSEL,
                   index < 0 ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(target.type), 0);
    show(IDC_NOTIFY_URL, WideFromUtf8(target.url));
    show(IDC_NOTIFY_TOKEN, WideFromUtf8(target.token));
    show(IDC_NOTIFY_TIMEOUT, index < 0 ? L"" : NumberText(target.timeoutSeconds));
    show(IDC_NOTIFY_CA_FILE, WideFromUtf8(target.caFile));
    show(IDC_NOTIFY_HEADERS, HiddenHeadersText(target.headers));
    show(IDC_NOTIFY_ARGV, LinesText(target.argv));
    for (int kind = 0; kind < static_cast<int>(NotifyEventKind::Test); ++kind) {
        const bool wanted =
            (target.events & NotifyEventBit(static_cast<NotifyEventKind>(kind))) != 0;
        ::SendMessageW(GetDlgItem(EventControl(kind)), BM_SETCHECK,
                       wanted ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    EnableFields();
}

void CNotifyOptionsDlg::EnableFields() {
    const bool shown = m_shown >= 0;
    // The type comes from the combo, not the settings, so choosing another type switches the
    // fields before anything is kept; no selection (-1) counts as an HTTP type.
    const auto type =
        static_cast<int>(::SendMessageW(GetDlgItem(IDC_NOTIFY_TYPE), CB_GETCURSEL, 0, 0));
    const bool command = type == static_cast<int>(NotifyTargetType::Command);
    for (const int control : kTargetFields) {
        ::EnableWindow(GetDlgItem(control), shown ? TRUE : FALSE);
    }
    for (const int control : kHttpFields) {
        ::EnableWindow(GetDlgItem(control), shown && !command ? TRUE : FALSE);
    }
    for (const int control : kCommandFields) {
        ::EnableWindow(GetDlgItem(control), shown && command ? TRUE : FALSE);
    }
    for (int kind = 0; kind < static_cast<int>(NotifyEventKind::Test); ++kind) {
        ::EnableWindow(GetDlgItem(EventControl(kind)), shown ? TRUE : FALSE);
    }
}

bool CNotifyOptionsDlg::KeepShown(std::string& problem) {
    if (m_shown < 0) {
        return true;
    }
    NotifyTarget& target = m_settings.targets[m_shown];
    target.name = Utf8Of(GetDlgItem(IDC_NOTIFY_NAME));
    const auto type = ::SendMessageW(GetDlgItem(IDC_NOTIFY_TYPE), CB_GETCURSEL, 0, 0);
    // A combo index outside kTypes, as with no selection, leaves the target's type as it was.
    if (type >= 0 && type < static_cast<LRESULT>(std::size(kTypes))) {
        target.type = kTypes[type];
    }
    target.url = Utf8Of(GetDlgItem(IDC_NOTIFY_URL));
    target.token = Utf8Of(GetDlgItem(IDC_NOTIFY_TOKEN));
    target.caFile = Utf8Of(GetDlgItem(IDC_NOTIFY_CA_FILE));
    // The saved headers are passed so that values still shown hidden keep their stored text.
    target.headers = HeadersFromText(WindowTextOf(GetDlgItem(IDC_NOTIFY_HEADERS)), target.headers);
    target.argv = LinesFromText(WindowTextOf(GetDlgItem(IDC_NOTIFY_ARGV)));
    NotifyEventSet events = 0;
    for (int kind = 0; kind < static_cast<int>(NotifyEventKind::Test); ++kind) {
        if (::SendMessageW(GetDlgItem(EventControl(kind)), BM_GETCHECK, 0, 0) == BST_CHECKED) {
            events |= NotifyEventBit(static_cast<NotifyEventKind>(kind));
        }
    }
    // As the settings file reads a list of events: the test always taken.
    target.events =
        events == kDefaultNotifyEvents ? events : events | NotifyEventBit(NotifyEventKind::Test);
    // On a bad timeout, the fields above are already stored in the target, but the list line is
    // left as it was.
    if (const auto timeout = ParseNumber(WindowTextOf(GetDlgItem(IDC_NOTIFY_TIMEOUT)))) {
        target.timeoutSeconds = *timeout;
    } else {
        problem = ShownText(kTimeoutNotANumberText);
        return false;
    }
    ::SendMessageW(GetDlgItem(IDC_NOTIFY_LIST), LB_DELETESTRING, static_cast<WPARAM>(m_shown), 0);
    ::SendMessageW(GetDlgItem(IDC_NOTIFY_LIST), LB_INSERTSTRING, static_cast<WPARAM>(m_shown),
                   reinterpret_cast<LPARAM>(TargetLine(target).c_str()));
    return true;
}

bool CNotifyOptionsDlg::TakeFields() {
    std::string problem;
    if (!KeepShown(problem)) {
        // A bad timeout is the only thing KeepShown rejects, so focus goes to that field.
        AfxMessageBox(problem);
        ::SetFocus(GetDlgItem(IDC_NOTIFY_TIMEOUT));
        return false;
    }
    if (const std::string problems = TargetProblems(m_settings); !problems.empty()) {
        AfxMessageBox(ShownText(kWrongTargetText) + problems);
        return false;
    }
    return true;
}

void CNotifyOptionsDlg::OnSelect() {
    // The list has already moved its selection; it is set back to m_shown when the shown fields
    // cannot be kept, so the list and the fields stay matched.
    const auto chosen =
        static_cast<int>(::SendMessageW(GetDlgItem(IDC_NOTIFY_LIST), LB_GETCURSEL, 0, 0));
    std::string problem;
    if (chosen == m_shown) {
        return;
    }
    if (!KeepShown(problem)) {
        ::SendMessageW(GetDlgItem(IDC_NOTIFY_LIST), LB_SETCURSEL, static_cast<WPARAM>(m_shown), 0);
        AfxMessageBox(problem);
        return;
    }
    ShowTarget(chosen);
}

void CNotifyOptionsDlg::OnAdd() {
    std::string problem;
    if (!KeepShown(problem)) {
        AfxMessageBox(problem);
        return;
    }
    std::string name = Utf8FromShown(kNewTargetText);
    // Finds a free name: the plain text first, then with " 2", " 3" and so on; when the plain name
    // and its " 2" form are both taken, the new target gets the " 3" form.
    for (int number = 2; std::ranges::any_of(
             m_settings.targets, [&name](const NotifyTarget& t) { return t.name == name; });
         ++number) {
        name = Utf8FromShown(kNewTargetText) + " " + std::to_string(number);
    }
    NotifyTarget added;
    added.name = name;
    m_settings.targets.push_back(added);
    ShowList();
    ShowTarget(static_cast<int>(m_settings.targets.size()) - 1);
    ::SetFocus(GetDlgItem(IDC_NOTIFY_NAME));
}

void CNotifyOptionsDlg::OnRemove() {
    if (m_shown < 0) {
        return;
    }
    // The removed target's unkept field edits are discarded without KeepShown.
    m_settings.targets.erase(m_settings.targets.begin() + m_shown);
    // Shows the target that took its place, or the new last one: removing index 2 of 3 shows index
    // 1, and removing the only target shows none (-1).
    const int next = std::min(m_shown, static_cast<int>(m_settings.targets.size()) - 1);
    ShowList();
    m_shown = -1;
    ShowTarget(next);
}

void CNotifyOptionsDlg::OnTypeChosen() {
    EnableFields();
}

void CNotifyOptionsDlg::OnTest() {
    // The fields are kept and checked first, so the test goes to the targets as they stand in the
    // window.
    if (!m_test || !TakeFields()) {
        return;
    }
    EndTestRun();
    auto run = std::make_shared<TestRun>();
    run->window = m_hWnd;
    m_run = run;
    // The thread takes copies of the test function and the targets and shares only `run`, so it
    // uses no member of the window and may outlive it.
    std::thread([run, test = m_test, targets = m_settings] {
        std::vector<Notifier::TestAnswer> answers = test(targets);
        // The window is read under the lock, so once EndTestRun has cleared it, no message is
        // posted.
        const std::lock_guard lock(run->mutex);
        run->answers = std::move(answers);
        if (run->window != nullptr) {
            ::PostMessageW(run->window, kTestAnsweredMessage, 0, 0);
        }
    }).detach();
    ::EnableWindow(GetDlgItem(IDC_NOTIFY_TEST), FALSE);
    ::SetWindowTextW(GetDlgItem(IDC_NOTIFY_ANSWERS), WideFromGbk(ShownText(kSendingText)).c_str());
    // The timer bounds the wait; whichever comes first, the answer or the timer, ends the run.
    SetTimer(kTestLimitTimer, kTestAnswerLimitMs, nullptr);
}

void CNotifyOptionsDlg::OnTestAnswered() {
    if (!m_run) {
        return;
    }
    std::vector<Notifier::TestAnswer> answers;
    {
        const std::lock_guard lock(m_run->mutex);
        // A message posted by a run that was ended just before, arriving after a new run started,
        // finds no answers here and is dropped.
        if (!m_run->answers) {
            return;
        }
        answers = *m_run->answers;
    }
    // EndTestRun takes the same non-recursive mutex, so it runs only after the scope above has
    // released it.
    EndTestRun();
    ::SetWindowTextW(GetDlgItem(IDC_NOTIFY_ANSWERS), AnswersText(answers).c_str());
}

void CNotifyOptionsDlg::OnTimer(UINT_PTR timer) {
    if (timer != kTestLimitTimer || !m_run) {
        return;
    }
    // Later answers of this run are ignored because the run's window is cleared; each target is
    // listed as unanswered.
    EndTestRun();
    ::SetWindowTextW(GetDlgItem(IDC_NOTIFY_ANSWERS), NoAnswersText(m_settings).c_str());
}

// Stops waiting for the test in flight; its thread ends by itself and tells nobody.
void CNotifyOptionsDlg::EndTestRun() {
    if (!m_run) {
        return;
    }
    {
        const std::lock_guard lock(m_run->mutex);
        m_run->window = nullptr;
    }
    m_run.reset();
    // Also reached from the destructor, when the window may already be gone.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        KillTimer(kTestLimitTimer);
        ::EnableWindow(GetDlgItem(IDC_NOTIFY_TEST), m_test ? TRUE : FALSE);
    }
}

void CNotifyOptionsDlg::OnOK() {
    if (TakeFields()) {
        EndDialog(IDOK);
    }
}
