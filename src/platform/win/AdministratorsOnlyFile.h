#pragma once

#include <windows.h>

#include <string>
#include <system_error>

// Whether a file that a SYSTEM service trusts can be changed by a user who is not an
// administrator: through its owner (who may always change the access list), an entry of its list
// that allows writing, deleting or changing the list, or one of the folders that hold it allowing
// the deletion of what is in it (so that the file could be replaced) or a change of its own list
// or owner. Trusted are Administrators, SYSTEM, TrustedInstaller and `administrator` (the one
// installing). Deny entries are not weighed: a refusal too many, never one too few.

// The rights on a file, and on a folder above it, that let their holder change the file.
constexpr ACCESS_MASK kFileChangeRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr ACCESS_MASK kFolderChangeRights = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER;

// Whether `descriptor` (owner and list) gives anyone untrusted any of `rights`.
bool OthersMayChange(PSECURITY_DESCRIPTOR descriptor, ACCESS_MASK rights, PSID administrator);

// The file at `path` (UTF-8), not a link (SecurityRefusal::ReparsePoint), changeable by no one
// untrusted (SecurityRefusal::ChangeableByUsers), the process's own user trusted; the system's
// error when the file or a folder's list cannot be read.
std::error_code CheckAdministratorsOnlyFile(const std::string& path);
