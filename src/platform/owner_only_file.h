// Files that hold secrets (the generated start script carries the caster password).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `data` to `path` (UTF-8 on POSIX, the system code page on Windows), replacing an existing
// file, so that only the current user can read it: mode 0600 on POSIX, a protected ACL that grants
// access to the owner alone on Windows. Returns 0 or the system error code of the failed step.
int writeOwnerOnlyFile(std::string const &path, std::string_view data);

} // namespace platform
