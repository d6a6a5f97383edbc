// The operating system's error codes and their descriptions.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A failed operating-system call: the operation's name and the system's error code.
struct SystemError {
  std::string operation;
  int code = 0;
};

// The calling thread's last error code (GetLastError, errno).
int lastSystemError();

// The system's description of `code`, without a trailing line end, as UTF-8.
std::string systemErrorText(int code);

// "<operation> failed with error <code>: <description>", the text of the "Error" box.
std::string formatSystemError(std::string_view operation, int code);

} // namespace platform
