// What the Win32 side's own files share: security that lets only the current user open them, and
// writing a whole buffer.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>
#include <vector>

namespace platform {

class OwnerOnlySecurity {
public:
  // Returns 0 or the system error code of the failed step.
  int init();
  SECURITY_ATTRIBUTES *attributes() { return &attributes_; }

private:
  std::vector<char> tokenUser_;
  std::unique_ptr<char[]> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

// Writes all of `data` at the file's position. Returns 0 or the system error code.
int writeAll(HANDLE file, std::string_view data);

} // namespace platform
