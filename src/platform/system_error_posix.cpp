#include "system_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

int lastSystemError() { return errno; }

std::string systemErrorText(int code) {
  char buffer[1024];
  // GNU strerror_r may return a static string instead of filling the buffer.
  char const *text = ::strerror_r(code, buffer, sizeof buffer);
  return text;
}

} // namespace platform
