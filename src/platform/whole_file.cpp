#include "whole_file.h"

#include "system_error.h"

namespace platform {

std::string readProblem(FileRead const &read) {
  if (read.outcome == FileRead::Outcome::NotAFile)
    return std::string("it is ") + read.kind + ", not a plain file";
  std::string text = systemErrorText(read.error);
  // Not every Windows (nor Wine) has a description for "not supported on a directory".
  if (text.empty() && read.outcome == FileRead::Outcome::Folder)
    return "it is a directory, not a plain file";
  return text;
}

} // namespace platform
