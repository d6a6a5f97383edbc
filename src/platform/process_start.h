// Starting outside programs that the program does not supervise (launcher, source-table browser).
#pragma once

#include <string_view>

namespace platform {

struct StartedProgram {
  bool started = false;
  long processId = 0;
};

// Starts `commandLine` and forgets it: the program runs on its own, in the current directory, with
// this program's environment, and is not ended when this program ends.
// Windows: CreateProcessW with the command line unchanged (the system's rules for unquoted command
// lines decide which file runs), no inheritance, no creation flags.
// POSIX: the command line is split into words as a shell would split it (quotes, backslashes;
// no shell runs and no command substitution happens) and the first word is looked up on PATH.
// An empty command line or a program that cannot be run gives started == false.
StartedProgram startDetachedProgram(std::string_view commandLine);

} // namespace platform
