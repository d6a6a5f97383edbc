// The system's process table as the console needs it: who started whom, and when.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform {

struct ProcessEntry {
  long id = 0;
  long parentId = 0;
  // POSIX session id; 0 on Windows, which has no sessions in this sense.
  long sessionId = 0;
  // Start moment in the system's own unit (clock ticks since boot, FILETIME); only compared and
  // handed to ageOf(). 0 when the system would not tell.
  unsigned long long started = 0;
  std::string name; // program name, for messages and for leaving out the console host
};

// A snapshot of the processes that run now, without zombies and without Windows' console hosts
// (conhost.exe, which belong to a console, not to what runs in it). Empty when the system gives none.
std::vector<ProcessEntry> readProcessTable();

// How long ago `started` (a ProcessEntry's start moment) was.
std::chrono::milliseconds ageOf(unsigned long long started);

// The processes that belong to what the interpreter runs:
// - its descendants, linked by parent id; a link counts only when the child did not start before
//   its parent, so that a reused parent id does not adopt a stranger;
// - not a process below the interpreter's own children that leads a session of its own (a daemon,
//   such as adb's server) nor anything under it: it has left the console;
// - the processes in `known` (found by an earlier look) that still run, and their descendants,
//   even after their parent has gone;
// - on POSIX, the processes left behind in the interpreter's session when their parent ended.
// The interpreter itself is never among them. Pure: reads only its arguments.
std::vector<ProcessEntry> commandProcesses(std::vector<ProcessEntry> const &table, ProcessEntry const &interpreter,
                                           std::vector<ProcessEntry> const &known = {});

// Whether two entries name the same process (same id, same start).
bool sameProcess(ProcessEntry const &a, ProcessEntry const &b);

} // namespace platform
