// Splitting a command line into words on POSIX, where no system call takes a whole command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits `commandLine` as sh would split a simple command: blanks separate words, single and double
// quotes and backslashes group and escape, variables and ~ are expanded. Command substitution is
// refused. Returns no words for an empty line or one that does not parse.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

} // namespace platform
