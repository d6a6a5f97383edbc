/*
 * Builds the error box's text from the operation, the code and the system's description.
 */
#include "system_error.h"

namespace platform {

std::string formatSystemError(std::string_view operation, int code) {
  return std::string(operation) + " failed with error " + std::to_string(code) + ": " + systemErrorText(code);
}

} // namespace platform
