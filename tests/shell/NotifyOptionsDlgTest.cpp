// The notifications window, opened from the options window of the running program: a webhook
// target added there gets the test through the program's own HTTP client, each target's answer
// is shown, the target is saved with the options, and its header value is shown hidden.
#include "LoopbackSocket.h"

#include "LabelFit.h"
#include "ModalHarness.h"
#include "WindowScript.h"

#include "hw/BusArbiter.h"
#include "platform/win/CodePageText.h"
#include "settings/SettingsFile.h"
#include "support/RecordingPortSpace.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "ui/options/NotifyOptionsDlg.h"
#include "ui/options/OptionsDlg.h"
#include "ui/text/ProgramLanguage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

// How long select waits for a client to connect.
constexpr long kReceiverWaitSeconds = 30;
// A per-recv timeout, given as a DWORD of milliseconds, which is what SO_RCVTIMEO takes on
// Windows.
constexpr DWORD kReceiveTimeoutMs = 5'000;
// Waits 5 s longer than the dialog's own answer limit, so even a timed-out answer is shown before
// PumpUntil gives up.
constexpr DWORD kAnswerWaitMs = CNotifyOptionsDlg::kTestAnswerLimitMs + 5'000;
// This token travels as a header value. The test checks that it reaches the wire and the settings
// file unchanged, but appears only masked in the window.
constexpr const char* kToken = "Bearer n0t-for-anyone-s-eyes";

// Takes one HTTP request on loopback, answers it with 200 and keeps its text; gives up waiting
// after kReceiverWaitSeconds.
class OneRequestReceiver {
public:
    // Members are initialised in declaration order and m_thread is declared last, so the socket
    // and the mutex exist before Serve starts.
    OneRequestReceiver() : m_thread([this] { Serve(); }) {}
    // The join waits for Serve, which can take up to the connect wait plus the receive timeouts
    // when no request comes.
    ~OneRequestReceiver() { m_thread.join(); }
    OneRequestReceiver(const OneRequestReceiver&) = delete;
    OneRequestReceiver& operator=(const OneRequestReceiver&) = delete;

    std::uint16_t Port() const { return m_socket.Port(); }
    // Returns a copy made under the lock; it stays empty until Serve has finished, or if no
    // request arrived.
    std::string Request() {
        const std::lock_guard lock(m_mutex);
        return m_request;
    }

private:
    // The request is complete once the blank line ending the headers is in and the body is as long
    // as the Content-Length header says, or 0 if there is none. The header is lower-cased so the
    // name matches in any case, and 15 is the length of "content-length:". For example, with the
    // headers ending at index 100 and a length of 12, the request is complete once 116 bytes have
    // arrived.
    static bool Complete(const std::string& text) {
        const std::size_t headerEnd = text.find("\r\n\r\n");
        if (headerEnd == std::string::npos) {
            return false;
        }
        std::string lower = text.substr(0, headerEnd);
        std::ranges::transform(lower, lower.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::size_t length = lower.find("content-length:");
        const std::size_t body =
            length == std::string::npos ? 0 : std::stoul(lower.substr(length + 15));
        return text.size() >= headerEnd + 4 + body;
    }

    void Serve() {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(m_socket.Handle(), &ready);
        timeval limit{kReceiverWaitSeconds, 0};
        // Winsock ignores select's first argument. The result is 1 only when the listening socket
        // has a connection waiting; on a timeout or an error no request is kept.
        if (select(0, &ready, nullptr, nullptr, &limit) != 1) {
            return;
        }
        const SOCKET client = accept(m_socket.Handle(), nullptr, nullptr);
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO,
                   reinterpret_cast<const char*>(&kReceiveTimeoutMs), sizeof kReceiveTimeoutMs);
        std::string text;
        char buffer[4096];
        // The loop stops once the request is complete, when the client closes (0), or on an error
        // or receive timeout (negative).
        while (!Complete(text)) {
            const int got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        // The 200 is sent even if the request came in incomplete. Connection: close plus the
        // shutdown tell the client that nothing more follows.
        constexpr char kAnswer[] =
            "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        send(client, kAnswer, sizeof kAnswer - 1, 0);
        shutdown(client, SD_SEND);
        closesocket(client);
        // The text is stored only after the socket has closed, so Request sees either nothing or
        // the whole request.
        const std::lock_guard lock(m_mutex);
        m_request = text;
    }

    LoopbackSocket m_socket = LoopbackSocket::Listening();
    std::mutex m_mutex;
    std::string m_request; // guarded by m_mutex
    std::thread m_thread;
};

void Press(HWND window, int button) {
    SendMessageW(window, WM_COMMAND, button, 0);
}

std::wstring Field(HWND window, int control) {
    return WindowTextOf(GetDlgItem(window, control));
}

class NotifyOptionsTest : public testing::Test {
protected:
    // Runs the program's main dialog on the settings file, opens the options window, then its
    // notifications window, runs `script` there, and gives the options window OK.
    void RunNotifyWindow(WindowScript<CNotifyOptionsDlg>::Script script) {
        // The dialog starts with the file's values and saves into that file, so OK in the options
        // window writes the file that SavedTargets reads back.
        ScriptedDialog dlg(port, bus, false, nullptr, file.Values());
        dlg.UseSettingsFile(file, {});
        dlg.Run([&](ScriptedDialog& d) {
            // The options window's script presses the notifications button, which opens the
            // notifications window where `script` runs. When that returns, the script gives the
            // options window OK so the targets are saved.
            WindowScript<COptionsDlg> options([&](HWND window) {
                WindowScript<CNotifyOptionsDlg> notify(script);
                Press(window, IDC_OPT_NOTIFY);
                EXPECT_TRUE(notify.ran);
                Press(window, IDOK);
            });
            d.SendMessage(WM_COMMAND, ID_FILE_OPTIONS);
            EXPECT_TRUE(options.ran);
        });
    }

    // Reads the file fresh from disk, so the test sees what was written, not what the program
    // holds in memory.
    nlohmann::json SavedTargets() {
        std::ifstream saved(PathOf(file.Path()));
        return nlohmann::json::parse(saved).at("notify").at("targets");
    }

    RecordingPortSpace port;
    UnsharedBus bus;
    // Records and closes any message box shown during a test, so an unexpected box cannot block
    // the modal loops; the test then expects none.
    MessageBoxCloser closer;
    TempFolder folder;
    SettingsFile file{Utf8(folder.Path() / "settings.json")};
};

TEST_F(NotifyOptionsTest, AWebhookAddedInTheWindowGetsTheTestAndIsSavedWithItsHeaderHidden) {
    OneRequestReceiver receiver;
    const std::string url = "http://127.0.0.1:" + std::to_string(receiver.Port()) + "/hook";
    RunNotifyWindow([&](HWND window) {
        Press(window, IDC_NOTIFY_ADD);
        SetDlgItemTextW(window, IDC_NOTIFY_NAME, L"desk");
        SetDlgItemTextW(window, IDC_NOTIFY_URL, WideFromUtf8(url).c_str());
        SetDlgItemTextW(window, IDC_NOTIFY_HEADERS,
                        (L"Authorization: " + WideFromUtf8(kToken)).c_str());
        // The test request runs while messages keep being dispatched. The answers field shows an
        // in-progress prefix until the result arrives, and PumpUntil waits for that prefix to go
        // away.
        Press(window, IDC_NOTIFY_TEST);
        EXPECT_TRUE(
            PumpUntil([&] { return !Field(window, IDC_NOTIFY_ANSWERS).starts_with(L"正在"); },
                      kAnswerWaitMs));
        // The target's name, a delivered status, and the receiver's 200 status.
        EXPECT_EQ(Field(window, IDC_NOTIFY_ANSWERS), L"desk: 已送达 (HTTP 200)");
        Press(window, IDOK);
    });
    // The window has closed by now, and the receiver stored the request before closing its socket.
    const std::string request = receiver.Request();
    EXPECT_TRUE(request.starts_with("POST /hook HTTP/1.1\r\n")) << request;
    // The header goes out with its real value and ends its line.
    EXPECT_NE(request.find(std::string("Authorization: ") + kToken + "\r\n"), std::string::npos);
    EXPECT_NE(request.find("\"alerts\""), std::string::npos);
    EXPECT_TRUE(closer.boxes.empty());

    const nlohmann::json targets = SavedTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].at("name"), "desk");
    EXPECT_EQ(targets[0].at("url"), url);
    EXPECT_EQ(targets[0].at("headers").at("Authorization"), kToken);

    // A second run reopens the window from the saved file. The header is shown masked, and
    // pressing OK again must not store the mask in place of the saved value.
    RunNotifyWindow([&](HWND window) {
        EXPECT_EQ(Field(window, IDC_NOTIFY_HEADERS), L"Authorization: ********");
        Press(window, IDOK);
    });
    EXPECT_EQ(SavedTargets()[0].at("headers").at("Authorization"), kToken) << "kept, unseen";
}

class NotifyOptionsInEnglish : public testing::Test {
protected:
    // The language is set for the whole process, so TearDown sets Chinese again for the tests that
    // expect Chinese texts.
    void SetUp() override { UseProgramLanguage(UiLanguage::English); }
    void TearDown() override { UseProgramLanguage(UiLanguage::Chinese); }
};

TEST_F(NotifyOptionsInEnglish, TheWindowSpeaksEnglishAndItsLabelsFit) {
    // The notifications window is run directly, not through the options window, with default
    // settings.
    ScriptHost<CNotifyOptionsDlg> notify(NotifySettings{}, NotifyTargetsTest{});
    notify.Run([&] {
        EXPECT_EQ(WindowTextOf(notify.m_hWnd), L"Notifications");
        EXPECT_EQ(ChineseTexts(notify.m_hWnd), std::vector<std::wstring>());
        EXPECT_EQ(LabelsThatDoNotFit(notify.m_hWnd), std::vector<std::wstring>());
    });
}

} // namespace
