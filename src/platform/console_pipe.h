// The hidden console: three anonymous pipes and the interpreter process behind them.
//
// Only the user-interface thread creates and closes; one writer thread writes the interpreter's
// input; one reader thread reads its output and error. No function here throws or shows anything:
// failures come back as values and the caller reports them.
#pragma once

#include "line_end.h"
#include "native_handle.h"
#include "system_error.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ConsolePipes {
  NativeHandle stdinRead = kNoHandle;   // interpreter's end, inheritable
  NativeHandle stdinWrite = kNoHandle;  // program's end
  NativeHandle stdoutRead = kNoHandle;  // program's end
  NativeHandle stdoutWrite = kNoHandle; // interpreter's end, inheritable
  NativeHandle stderrRead = kNoHandle;  // program's end
  NativeHandle stderrWrite = kNoHandle; // interpreter's end, inheritable
};

struct ProcessInfo {
  NativeHandle process = kNoHandle;
  NativeHandle thread = kNoHandle; // Windows only
  // Windows only: the job the interpreter and all it starts belong to; closing it ends them.
  NativeHandle job = kNoHandle;
  long processId = 0;
};

// How starting the interpreter went: started, no interpreter named (COMSPEC empty), or the system
// refused to start it, with its error code.
struct InterpreterStart {
  enum class Outcome { Started, NoInterpreter, Failed };
  Outcome outcome = Outcome::Failed;
  int code = 0; // the system error code when Failed
};

// Creates the three pipes and makes the program's ends not inheritable, in six steps named
// "InputPipe CreatePipe", "Stdin SetHandleInformation", "OutputPipe CreatePipe",
// "Stdout SetHandleInformation", "ErrorPipe CreatePipe", "Stderr SetHandleInformation".
// A failed step does not stop the later ones; every failure is returned, in order.
// The pipes are made larger than the system's default so that a fast producer writes on while the
// reader decodes and hands on what it read.
std::vector<SystemError> createConsolePipes(ConsolePipes &pipes);

// Size the pipes are given (bytes).
inline constexpr std::size_t kPipeSize = 1024 * 1024;

// Starts the interpreter named by COMSPEC (on POSIX /bin/sh when COMSPEC is unset) with the
// interpreter's pipe ends as its standard handles, hidden and in the background: on POSIX in a
// session (and process group) of its own, on Windows in a job of its own that ends everything in
// it when closed, so that what it starts can be ended with it. `info` is zeroed
// unless it started; nothing is reported here.
InterpreterStart startInterpreter(ConsolePipes const &pipes, ProcessInfo &info);

// The interpreter's command line as startInterpreter finds it, in the system code page.
std::string interpreterCommandLine();

// Closes the interpreter's three ends in the program once it holds its own copies.
void closeInterpreterEnds(ConsolePipes &pipes);
// Closes the program's three ends; results ignored.
void closeProgramEnds(ConsolePipes &pipes);
// Closes the process (and thread and job) handles. POSIX: an interpreter that has ended is reaped;
// one that runs is left, in its session. Windows: closing the job ends whatever is left in it.
void closeProcessHandles(ProcessInfo &info);

// Writes `text` followed by kLineEnd, waiting while the pipe is full, until all is taken or a write
// fails. Gives up with a cancellation error when `stop` is set while it waits (shutdown with an
// interpreter that no longer reads). Returns the system error code of the failure, 0 on success.
// Called by the writer thread only.
int pipeWriteLine(NativeHandle pipe, std::string_view text, std::atomic<bool> const &stop);

// Returns what waits in the pipe, at most `cap` bytes; empty when nothing waits, when the query
// fails or when the handle is closed. Never blocks. Called by the reader thread only.
std::string pipeReadAvailable(NativeHandle pipe, std::size_t cap);

} // namespace platform
