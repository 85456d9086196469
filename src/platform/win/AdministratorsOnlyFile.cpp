/*
 * Decides whether a file and each folder above it are out of reach of untrusted users.
 * CheckAdministratorsOnlyFile reads the file's owner and access list through a handle opened
 * without following links and tests them with OthersMayChange against kFileChangeRights. It then
 * reads each parent folder by name and tests it against kFolderChangeRights, stopping at the first
 * failure. The process's own user is passed as the administrator to trust.
 */
#include "platform/win/AdministratorsOnlyFile.h"

#include <aclapi.h>
#include <sddl.h>

#include "platform/Utf8Path.h"
#include "platform/win/CodePageText.h"
#include "platform/win/NoReparseOpen.h"
#include "platform/win/OwnedHandles.h"
#include "platform/win/SecurityRefusal.h"
#include "platform/win/Win32Error.h"

#include <memory>
#include <vector>

namespace {

// Administrators, SYSTEM and NT SERVICE\TrustedInstaller (which owns the system's own files).
constexpr const wchar_t* kTrustedSids[] = {
    L"S-1-5-32-544", L"S-1-5-18",
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};
// OWNER RIGHTS: an entry for it gives its rights to the owner, who is checked as such.
constexpr const wchar_t* kOwnerRightsSid = L"S-1-3-4";

// The SID text is converted on each call. A failed conversion gives false, so text that cannot be
// parsed matches nothing.
bool IsSid(PSID sid, const wchar_t* text) {
    PSID other = nullptr;
    ConvertStringSidToSidW(text, &other);
    const LocalMemory held(other);
    return other != nullptr && EqualSid(sid, other);
}

// `administrator` is null when the process's user could not be read, and then only the fixed SIDs
// count.
bool IsTrusted(PSID sid, PSID administrator) {
    if (administrator != nullptr && EqualSid(sid, administrator)) {
        return true;
    }
    for (const wchar_t* trusted : kTrustedSids) {
        if (IsSid(sid, trusted)) {
            return true;
        }
    }
    return false;
}

// The rights an allow entry gives, generic rights in their file-specific form.
ACCESS_MASK FileRights(ACCESS_MASK mask) {
    // GENERIC_WRITE becomes FILE_GENERIC_WRITE, which includes FILE_WRITE_DATA and
    // FILE_APPEND_DATA, so an entry granting only GENERIC_WRITE still counts as a change right.
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    MapGenericMask(&mask, &mapping);
    return mask;
}

// The process's user.
std::vector<BYTE> OwnUser() {
    HANDLE token = nullptr;
    std::vector<BYTE> user;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        // The first call only learns the buffer size. An empty result means the user is unknown,
        // and SidOf then gives null.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
            user.clear();
        }
        CloseHandle(token);
    }
    return user;
}

PSID SidOf(std::vector<BYTE>& user) {
    return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

// The owner and list of the file at `path`, opened without following a link.
std::error_code FileDescriptor(const std::wstring& path, LocalMemory& descriptor) {
    FileHandle file;
    BY_HANDLE_FILE_INFORMATION information{};
    if (const std::error_code error = OpenWithoutReparse(path, READ_CONTROL, file, information)) {
        return error;
    }
    // A folder standing at the file's path is an error (is_a_directory), not a pass.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    PSECURITY_DESCRIPTOR read = nullptr;
    const DWORD error = GetSecurityInfo(file.get(), SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, nullptr, nullptr, &read);
    descriptor.reset(read);
    return error == ERROR_SUCCESS ? std::error_code() : Win32Error(error);
}

std::error_code FolderDescriptor(const std::wstring& path, LocalMemory& descriptor) {
    PSECURITY_DESCRIPTOR read = nullptr;
    std::wstring name = path;
    // The copy gives GetNamedSecurityInfoW the non-const string its signature takes.
    const DWORD error = GetNamedSecurityInfoW(
        name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        nullptr, nullptr, nullptr, nullptr, &read);
    descriptor.reset(read);
    return error == ERROR_SUCCESS ? std::error_code() : Win32Error(error);
}

} // namespace

bool OthersMayChange(PSECURITY_DESCRIPTOR descriptor, ACCESS_MASK rights, PSID administrator) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    // A missing or unreadable owner fails the check too.
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || owner == nullptr ||
        !IsTrusted(owner, administrator)) {
        return true;
    }
    BOOL present = FALSE;
    PACL list = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present ||
        list == nullptr) {
        return true; // no list: everyone has every right
    }
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(list, i, &entry)) {
            return true;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Deny entries are skipped, and inherit-only entries apply only to children, not to this
        // object.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) {
            continue;
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        PSID trustee = &allowed->SidStart;
        // For example, an entry giving Users only FILE_GENERIC_READ shares no bit with
        // kFileChangeRights and passes. The same entry with FILE_WRITE_DATA fails, since Users is
        // not among the trusted SIDs. An OWNER RIGHTS entry passes because the owner was already
        // found trusted above.
        if ((FileRights(allowed->Mask) & rights) != 0 && !IsTrusted(trustee, administrator) &&
            !IsSid(trustee, kOwnerRightsSid)) {
            return true;
        }
    }
    return false;
}

std::error_code CheckAdministratorsOnlyFile(const std::string& path) {
    std::vector<BYTE> user = OwnUser();
    LocalMemory descriptor;
    if (const std::error_code error = FileDescriptor(WideFromUtf8(path), descriptor)) {
        return error;
    }
    if (OthersMayChange(descriptor.get(), kFileChangeRights, SidOf(user))) {
        return SecurityRefusal::ChangeableByUsers;
    }
    // Walks upward from the parent folder, reusing `descriptor` for each level. The walk ends when
    // ParentFolder gives empty text or the folder itself back.
    for (std::string folder = ParentFolder(path); !folder.empty();) {
        if (const std::error_code error = FolderDescriptor(WideFromUtf8(folder), descriptor)) {
            return error;
        }
        if (OthersMayChange(descriptor.get(), kFolderChangeRights, SidOf(user))) {
            return SecurityRefusal::ChangeableByUsers;
        }
        const std::string above = ParentFolder(folder);
        folder = above != folder ? above : std::string();
    }
    return {};
}
