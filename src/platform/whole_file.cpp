#include "whole_file.h"

#include "system_error.h"

namespace platform {

std::string readProblem(FileRead const &read) {
  if (read.outcome == FileRead::Outcome::NotAFile)
    return std::string("it is ") + read.kind + ", not a plain file";
  return systemErrorText(read.error);
}

} // namespace platform
