// Whether the user may keep files in a folder.
#pragma once

#include <string>

namespace platform {

// Whether this process may create files in `folder`, as the system's permissions say: the folder's
// ACL checked against the process's token on Windows (a program installed under Program Files is
// not the user's to write, though an elevated administrator's would be), access(2) on POSIX.
bool canCreateFilesIn(std::u16string const &folder);

} // namespace platform
