#include "output_wait.h"

#include <windows.h>

#include <algorithm>

namespace platform {

// The pipes are looked at by the reader itself; only the pauses between its looks are kept here.
OutputWait::OutputWait(NativeHandle, NativeHandle, ProcessInfo const &interpreter) : interpreter_(interpreter) {
  event_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

OutputWait::~OutputWait() {
  if (event_)
    ::CloseHandle(event_);
}

OutputWait::Event OutputWait::wait(bool found) {
  // An anonymous pipe is never signalled: the pipes are looked at after each pause, which grows
  // while they stay empty, so that an idle console costs a few wake-ups a second and a stream is
  // read at once.
  if (found)
    pauseMs_ = 1;
  HANDLE handles[2];
  DWORD count = 0;
  if (event_)
    handles[count++] = event_;
  bool const watchProcess = !ended_ && interpreter_.process != kNoHandle;
  if (watchProcess)
    handles[count++] = interpreter_.process;
  DWORD const pause = static_cast<DWORD>(pauseMs_);
  pauseMs_ = std::min(pauseMs_ * 2, kSlowestLookMs);
  DWORD const result = count ? ::WaitForMultipleObjects(count, handles, FALSE, pause) : (::Sleep(pause), WAIT_TIMEOUT);
  if (event_ && result == WAIT_OBJECT_0) {
    // A line was sent, or the reader is to look again: its answer should show at once.
    pauseMs_ = 1;
    return Event::Woken;
  }
  if (watchProcess && result == WAIT_OBJECT_0 + count - 1) {
    ended_ = true;
    return Event::InterpreterEnded;
  }
  return Event::Output;
}

void OutputWait::wake() {
  if (event_)
    ::SetEvent(event_);
}

} // namespace platform
