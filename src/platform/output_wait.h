// How the console's reader thread sleeps until there is something to do: output on either pipe,
// the interpreter's end, or a wake-up from another thread. Between these the thread takes no
// processor time and is not woken.
#pragma once

#include "console_pipe.h"

#include <string>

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
  // interpreter (a pidfd) and a self-pipe. Windows, whose anonymous pipes cannot be waited on: a
  // thread per pipe blocks in a read of one byte, which it keeps for read(); the wait is on those
  // reads, the interpreter's process and a wake-up event, and the reads still blocked when it ends
  // are cancelled (CancelSynchronousIo), so that the pipes are the caller's again.
  Event wait();
  // What waits in pipe `index` (0 output, 1 error), at most `cap` bytes: pipeReadAvailable(), after
  // the byte a Windows wait took from it. Never blocks.
  std::string read(int index, std::size_t cap);
  // From any thread: makes the current or next wait() return Woken.
  void wake();
  // Looks, without waiting, whether the interpreter has ended since; true once, as wait() says it.
  // For the reader while output flows and it does not wait.
  bool endedNow();

private:
  ProcessInfo const &interpreter_;
  bool ended_ = false;
  NativeHandle pipes_[2];
#ifdef _WIN32
  struct Watch; // one pipe's blocking read, on a thread of its own
  Watch *watches_[2] = {nullptr, nullptr};
  NativeHandle event_ = kNoHandle;
#else
  bool pipeOpen_[2] = {true, true}; // false once every writer has gone and nothing is left
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int processFd_ = -1; // a pidfd, when the kernel has them
#endif
};

} // namespace platform
