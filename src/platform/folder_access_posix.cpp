/*
 * Checks with access(2) for the write and search rights that adding a file needs.
 */
#include "folder_access.h"

#include "codepage.h"

#include <unistd.h>

namespace platform {

bool canCreateFilesIn(std::u16string const &folder) { return ::access(wideToAnsi(folder).c_str(), W_OK | X_OK) == 0; }

} // namespace platform
