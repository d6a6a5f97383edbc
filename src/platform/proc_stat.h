// One line of Linux's /proc/<pid>/stat, read into a process-table entry.
#pragma once

#include "process_table.h"

#include <optional>
#include <string_view>

namespace platform {

struct ProcStat {
  ProcessEntry entry;
  char state = '?'; // R, S, D, Z, T, ...
};

// Reads pid, the name between the first "(" and the last ")" (a name may hold blanks and
// parentheses), state, parent, session and start time (clock ticks since boot). Nothing for a
// line that is cut short or malformed.
std::optional<ProcStat> parseProcStat(std::string_view line);

} // namespace platform
