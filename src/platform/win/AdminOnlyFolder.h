#pragma once

#include <windows.h>

#include <string>

// Makes `folder` (UTF-8; its parent must exist) so that only Administrators and SYSTEM may write
// in it and every user may read: the access list is set whole and protected from the parent's,
// also on a folder that already exists. ERROR_SUCCESS or the system's error.
DWORD CreateAdminOnlyFolder(const std::string& folder);

// The access list that CreateAdminOnlyFolder sets, in the security descriptor language.
extern const wchar_t* const kAdminOnlyFolderAccess;
