/*
 * Registers, queries, removes and reads back a Task Scheduler task that runs a program at a user's
 * logon, and finds the current account and the program's path. Each call starts COM on its thread,
 * opens the scheduler's root folder, acts on the task by name and turns a failing HRESULT into an
 * error code. Only the name, user and program are kept between calls.
 */
#include "platform/win/LogonTask.h"

#include "platform/LogonTaskDefinition.h"
#include "platform/win/CodePageText.h"
#include "platform/win/OwnedHandles.h"
#include "platform/win/Win32Error.h"

#include <windows.h>

#include <oleauto.h>
#include <taskschd.h>
#include <wrl/client.h>

#include <string_view>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

constexpr std::wstring_view kTaskNamePrefix = L"Sorvane at logon (";
constexpr std::wstring_view kWindowProgramName = L"sorvane.exe";
constexpr wchar_t kRootFolder[] = L"\\";
constexpr std::size_t kLongPath = 32768;

std::error_code FromHresult(HRESULT result) {
    // A wrapped Win32 code is unwrapped, so 0x80070005 gives 5 (access denied); any other HRESULT
    // is passed on whole.
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) {
        return Win32Error(HRESULT_CODE(result));
    }
    return Win32Error(static_cast<DWORD>(result));
}

// A BSTR for the length of a call.
class Bstr {
public:
    // A temporary made inside a call lives to the end of that call's full expression, so the
    // string stays valid while the scheduler reads it.
    explicit Bstr(const std::wstring& text) : m_text(SysAllocString(text.c_str())) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(m_text); }
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

// COM on this thread for the length of a call to the scheduler.
class ComApartment {
public:
    ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        // A repeated initialization on a thread that already has this apartment returns S_FALSE,
        // which also counts as success and must be balanced; a failure, such as a different
        // apartment model already set, is not balanced.
        if (SUCCEEDED(m_result)) {
            CoUninitialize();
        }
    }

private:
    HRESULT m_result;
};

// The scheduler's root folder on this computer, as the calling user.
HRESULT OpenRootFolder(ComPtr<ITaskFolder>& folder) {
    ComPtr<ITaskService> service;
    HRESULT result = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ITaskService, &service);
    // Each step runs only after the previous one succeeded, so result carries the first failure.
    if (SUCCEEDED(result)) {
        const VARIANT none{};
        result = service->Connect(none, none, none, none);
    }
    if (SUCCEEDED(result)) {
        result = service->GetFolder(Bstr(kRootFolder), &folder);
    }
    return result;
}

bool IsMissingTask(HRESULT result) {
    // Both codes mean there is no task by that name, which Query and Remove treat as no error.
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

} // namespace

ScheduledLogonTask::ScheduledLogonTask(std::wstring taskName, std::wstring userId,
                                       std::wstring program)
    : m_taskName(std::move(taskName)), m_userId(std::move(userId)), m_program(std::move(program)) {}

ScheduledLogonTask ScheduledLogonTask::ForCurrentUser(std::wstring program) {
    std::wstring userId = CurrentUserId();
    std::wstring name = std::wstring(kTaskNamePrefix) + userId + L")";
    for (wchar_t& c : name) {
        c = c == L'\\' ? L' ' : c; // a backslash would name a folder
    }
    return ScheduledLogonTask(std::move(name), std::move(userId), std::move(program));
}

std::error_code ScheduledLogonTask::Query(bool& exists) {
    ComApartment apartment;
    ComPtr<ITaskFolder> folder;
    HRESULT result = OpenRootFolder(folder);
    ComPtr<IRegisteredTask> task;
    if (SUCCEEDED(result)) {
        result = folder->GetTask(Bstr(m_taskName), &task);
    }
    // A missing task sets exists to false with no error; any other failure also leaves exists
    // false but is returned.
    exists = SUCCEEDED(result);
    return exists || IsMissingTask(result) ? std::error_code() : FromHresult(result);
}

std::error_code ScheduledLogonTask::Register() {
    ComApartment apartment;
    ComPtr<ITaskFolder> folder;
    HRESULT result = OpenRootFolder(folder);
    if (SUCCEEDED(result)) {
        const std::string xml = LogonTaskXml(
            {CodePageFromWide(CP_UTF8, m_userId), CodePageFromWide(CP_UTF8, m_program)});
        const VARIANT none{};
        ComPtr<IRegisteredTask> task;
        // The XML is built from UTF-8 and passed on as UTF-16. TASK_CREATE_OR_UPDATE replaces a
        // task of the same name, and the interactive token runs it in the user's own session
        // without a stored password.
        result = folder->RegisterTask(Bstr(m_taskName), Bstr(WideFromCodePage(CP_UTF8, xml)),
                                      TASK_CREATE_OR_UPDATE, none, none,
                                      TASK_LOGON_INTERACTIVE_TOKEN, none, &task);
    }
    return SUCCEEDED(result) ? std::error_code() : FromHresult(result);
}

std::error_code ScheduledLogonTask::Remove() {
    ComApartment apartment;
    ComPtr<ITaskFolder> folder;
    HRESULT result = OpenRootFolder(folder);
    if (SUCCEEDED(result)) {
        result = folder->DeleteTask(Bstr(m_taskName), 0);
    }
    return SUCCEEDED(result) || IsMissingTask(result) ? std::error_code() : FromHresult(result);
}

std::error_code ScheduledLogonTask::ReadXml(std::wstring& xml) {
    ComApartment apartment;
    ComPtr<ITaskFolder> folder;
    HRESULT result = OpenRootFolder(folder);
    ComPtr<IRegisteredTask> task;
    if (SUCCEEDED(result)) {
        result = folder->GetTask(Bstr(m_taskName), &task);
    }
    BSTR text = nullptr;
    if (SUCCEEDED(result)) {
        result = task->get_Xml(&text);
    }
    // The caller owns the returned BSTR; SysFreeString accepts null, so it is freed on every path,
    // including when get_Xml was never called.
    if (SUCCEEDED(result) && text != nullptr) {
        xml.assign(text, SysStringLen(text));
    }
    SysFreeString(text);
    return SUCCEEDED(result) ? std::error_code() : FromHresult(result);
}

std::wstring CurrentUserId() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    const FileHandle owned(token);
    DWORD size = 0;
    // This call only learns the buffer size and fails by design.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use{};
    // Fails when the name or the domain does not fit the 256 characters given, and an empty id is
    // then returned.
    if (!LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
        return {};
    }
    return std::wstring(domain) + L"\\" + name;
}

std::wstring WindowProgramBesideThis() {
    std::wstring path(kLongPath, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    // With no separator, npos + 1 wraps to 0, leaving just the program name.
    return path.substr(0, path.find_last_of(L"\\/") + 1) + std::wstring(kWindowProgramName);
}
