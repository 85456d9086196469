#include "platform/win/AdminOnlyFolder.h"

#include <aclapi.h>
#include <sddl.h>

#include "platform/win/CodePageText.h"

// Owned by Administrators (BA), so that no user who made the folder first keeps the owner's
// right to change its list. Protected (P): nothing inherited from ProgramData, which lets users
// create files. Full access for Administrators and SYSTEM (SY), read and traverse for Users (BU);
// inherited by every file and folder made inside (OICI).
const wchar_t* const kAdminOnlyFolderAccess =
    L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)";

namespace {

// Gives an existing folder the owner and the list of `descriptor`.
DWORD Secure(std::wstring path, PSECURITY_DESCRIPTOR descriptor) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    BOOL present = FALSE;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    return SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                     PROTECTED_DACL_SECURITY_INFORMATION,
                                 owner, nullptr, list, nullptr);
}

} // namespace

DWORD CreateAdminOnlyFolder(const std::string& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            kAdminOnlyFolderAccess, SDDL_REVISION_1, &descriptor, nullptr)) {
        return GetLastError();
    }
    const std::wstring path = WideFromUtf8(folder);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    DWORD error = CreateDirectoryW(path.c_str(), &attributes) ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        error = Secure(path, descriptor);
    }
    LocalFree(descriptor);
    return error;
}
