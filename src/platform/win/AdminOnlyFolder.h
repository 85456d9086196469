#pragma once

#include <string>
#include <system_error>

// Makes `folder` (UTF-8; its parent must exist) so that only Administrators and SYSTEM may write
// in it and every user may read. The owner and the access list are set whole and protected from
// the parent's, also on a folder that already exists, and then on everything in it, so that no
// file or folder planted there before keeps its owner or its list. A folder, or anything in it,
// that is a link or junction is refused (SecurityRefusal::ReparsePoint); otherwise no error or
// the system's.
std::error_code CreateAdminOnlyFolder(const std::string& folder);

// The access list that CreateAdminOnlyFolder sets, in the security descriptor language.
extern const wchar_t* const kAdminOnlyFolderAccess;
