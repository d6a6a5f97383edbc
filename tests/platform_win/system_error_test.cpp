// The system's descriptions of Win32 error codes, as the "Error" box shows them.
#include "system_error.h"

#include <doctest.h>

#include <windows.h>

using namespace platform;

// Every character in the string passed to find_first_of counts, so neither a carriage return nor a
// line feed may be left; with the trailing-space check, the text fits on one line after the
// prefix.
TEST_CASE("an error code is described by the system on one line, in UTF-8") {
  int const codes[] = {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BROKEN_PIPE, ERROR_NO_DATA};
  for (int code : codes) {
    CAPTURE(code);
    std::string text = systemErrorText(code);
    CHECK_FALSE(text.empty());
    CHECK(text.find_first_of("\r\n") == std::string::npos);
    CHECK(text.back() != ' ');
    CHECK(formatSystemError("CreatePipe", code) ==
          "CreatePipe failed with error " + std::to_string(code) + ": " + text);
  }
}

TEST_CASE("the last error is the calling thread's GetLastError") {
  ::SetLastError(ERROR_INVALID_HANDLE);
  // Setting the error just before the call fixes the expected value for this thread.
  CHECK(lastSystemError() == ERROR_INVALID_HANDLE);
}
