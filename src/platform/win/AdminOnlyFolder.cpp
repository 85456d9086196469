#include "platform/win/AdminOnlyFolder.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "platform/win/CodePageText.h"
#include "platform/win/NoReparseOpen.h"
#include "platform/win/OwnedHandles.h"
#include "platform/win/SecurityRefusal.h"
#include "platform/win/Win32Error.h"

#include <memory>

// Owned by Administrators (BA), so that no user who made the folder first keeps the owner's
// right to change its list. Protected (P): nothing inherited from ProgramData, which lets users
// create files. Full access for Administrators and SYSTEM (SY), read and traverse for Users (BU);
// inherited by every file and folder made inside (OICI).
const wchar_t* const kAdminOnlyFolderAccess =
    L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)";

namespace {

using Descriptor = LocalMemory;

// Lets an administrator take over what another user owns and whose list shuts it out.
void EnableTakeOver() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) {
        return;
    }
    for (const wchar_t* privilege : {SE_TAKE_OWNERSHIP_NAME, SE_RESTORE_NAME}) {
        TOKEN_PRIVILEGES enable{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
        if (LookupPrivilegeValueW(nullptr, privilege, &enable.Privileges[0].Luid)) {
            AdjustTokenPrivileges(token, FALSE, &enable, 0, nullptr, nullptr);
        }
    }
    CloseHandle(token);
}

// Gives the file or folder at `path`, not what a link there leads to, the owner and the list of
// `descriptor`; a folder's contents too.
std::error_code Secure(const std::wstring& path, PSECURITY_DESCRIPTOR descriptor) {
    FileHandle file;
    BY_HANDLE_FILE_INFORMATION information{};
    if (const std::error_code error =
            OpenWithoutReparse(path, READ_CONTROL | WRITE_DAC | WRITE_OWNER, file, information)) {
        return error;
    }
    PSID owner = nullptr;
    PACL list = nullptr;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    if (const DWORD error = SetSecurityInfo(file.get(), SE_FILE_OBJECT,
                                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                                PROTECTED_DACL_SECURITY_INFORMATION,
                                            owner, nullptr, list, nullptr)) {
        return Win32Error(error);
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {};
    }
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return LastWin32Error();
    }
    std::error_code error;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            error = Secure(path + L"\\" + found.cFileName, descriptor);
        }
    } while (!error && FindNextFileW(search, &found));
    FindClose(search);
    return error;
}

} // namespace

std::error_code CreateAdminOnlyFolder(const std::string& folder) {
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlyFolderAccess,
                                                              SDDL_REVISION_1, &made, nullptr)) {
        return LastWin32Error();
    }
    const Descriptor descriptor(made);
    const std::wstring path = WideFromUtf8(folder);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    if (CreateDirectoryW(path.c_str(), &attributes)) {
        return {};
    }
    if (const DWORD error = GetLastError(); error != ERROR_ALREADY_EXISTS) {
        return Win32Error(error);
    }
    EnableTakeOver();
    return Secure(path, descriptor.get());
}
