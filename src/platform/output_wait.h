// How the console's reader thread sleeps until there is something to do: output on either pipe,
// the interpreter's end, or a wake-up from another thread. Between these the thread takes no
// processor time and is not woken (POSIX), or is woken less and less often while nothing comes
// (Windows, whose anonymous pipes cannot be waited on).
#pragma once

#include "console_pipe.h"

namespace platform {

class OutputWait {
public:
  // Watches the two read ends and the interpreter's end; all must outlive this object.
  OutputWait(NativeHandle stdoutRead, NativeHandle stderrRead, ProcessInfo const &interpreter);
  ~OutputWait();
  OutputWait(OutputWait const &) = delete;
  OutputWait &operator=(OutputWait const &) = delete;

  enum class Event {
    Output,           // a pipe may have something to read: read both
    Woken,            // wake() was called
    InterpreterEnded, // the interpreter has ended; said once
  };

  // Blocks until one of the events. POSIX: poll() on the pipes whose writers are still there, the
  // interpreter (a pidfd) and a self-pipe. Windows: a wait on the wake-up event and the
  // interpreter's process for a time that doubles from 1 ms to kSlowestLookMs while nothing came,
  // then a look at the pipes. `found` says whether the last look found output; it brings the next
  // look back to 1 ms.
  Event wait(bool found);
  // From any thread: makes the current or next wait() return Woken.
  void wake();
  // Looks, without waiting, whether the interpreter has ended since; true once, as wait() says it.
  // For the reader while output flows and it does not wait.
  bool endedNow();

  // Windows: the longest pause between two looks at the pipes while nothing comes.
  static constexpr int kSlowestLookMs = 250;

private:
  ProcessInfo const &interpreter_;
  bool ended_ = false;
#ifdef _WIN32
  NativeHandle event_ = kNoHandle;
  int pauseMs_ = 1;
#else
  NativeHandle pipes_[2];
  bool pipeOpen_[2] = {true, true}; // false once every writer has gone and nothing is left
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int processFd_ = -1; // a pidfd, when the kernel has them
#endif
};

} // namespace platform
