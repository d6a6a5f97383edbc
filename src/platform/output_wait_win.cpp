#include "output_wait.h"

#include <windows.h>

#include <atomic>

namespace platform {
namespace {

constexpr DWORD kUnwatchedLookMs = 250;

} // namespace

// Blocks in a read of one byte while armed. The reader's own reads of the pipe happen only while
// no watch reads it: wait() arms the watches and, before it returns, cancels the reads that have
// not ended and waits until each has.
struct OutputWait::Watch {
  explicit Watch(NativeHandle pipe) : pipe(pipe) {
    arm = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    done = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // A thread of the system's own: its handle is what CancelSynchronousIo takes.
    thread = ::CreateThread(
        nullptr, 0,
        [](void *watch) -> DWORD {
          static_cast<Watch *>(watch)->run();
          return 0;
        },
        this, 0, nullptr);
  }
  ~Watch() {
    quit = true;
    ::SetEvent(arm);
    if (thread) {
      ::WaitForSingleObject(thread, INFINITE);
      ::CloseHandle(thread);
    }
    ::CloseHandle(arm);
    ::CloseHandle(done);
  }
  Watch(Watch const &) = delete;
  Watch &operator=(Watch const &) = delete;

  void run() {
    for (;;) {
      ::WaitForSingleObject(arm, INFINITE);
      if (quit)
        return;
      char byte = 0;
      DWORD got = 0;
      if (::ReadFile(pipe, &byte, 1, &got, nullptr) && got == 1)
        held.assign(1, byte);
      else if (::GetLastError() != ERROR_OPERATION_ABORTED)
        closed = true; // every writer has gone (or the pipe broke): nothing will come
      ::SetEvent(done);
    }
  }

  // Ends a read that blocks, or one about to begin, and waits until the watch is idle.
  void settle() {
    while (::WaitForSingleObject(done, 1) == WAIT_TIMEOUT)
      ::CancelSynchronousIo(thread);
  }

  NativeHandle pipe;
  HANDLE arm = nullptr;
  HANDLE done = nullptr;
  HANDLE thread = nullptr;
  std::atomic<bool> quit = false;
  std::string held;    // the byte the last read took, until read() hands it on
  bool closed = false; // written by the watch only while armed, read by the reader after settle()
};

OutputWait::OutputWait(NativeHandle stdoutRead, NativeHandle stderrRead, ProcessInfo const &interpreter)
    : interpreter_(interpreter), pipes_{stdoutRead, stderrRead} {
  event_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  for (int i = 0; i < 2; ++i)
    if (pipes_[i] != kNoHandle) {
      watches_[i] = new Watch(pipes_[i]);
      // Without its thread a watch would never end a wait: the pipe is then looked at after pauses.
      if (!watches_[i]->thread) {
        delete watches_[i];
        watches_[i] = nullptr;
      }
    }
}

OutputWait::~OutputWait() {
  for (Watch *watch : watches_)
    delete watch;
  if (event_)
    ::CloseHandle(event_);
}

std::string OutputWait::read(int index, std::size_t cap) {
  std::string chunk;
  if (Watch *watch = watches_[index])
    chunk.swap(watch->held);
  if (chunk.size() < cap)
    chunk += pipeReadAvailable(pipes_[index], cap - chunk.size());
  return chunk;
}

OutputWait::Event OutputWait::wait() {
  HANDLE handles[4];
  DWORD count = 0;
  if (event_)
    handles[count++] = event_;
  bool const watchProcess = !ended_ && interpreter_.process != kNoHandle;
  DWORD const processAt = count;
  if (watchProcess)
    handles[count++] = interpreter_.process;
  Watch *armed[2] = {};
  DWORD const firstWatch = count;
  for (int i = 0; i < 2; ++i)
    if (Watch *watch = watches_[i]; watch && !watch->closed && watch->held.empty()) {
      armed[count - firstWatch] = watch;
      ::SetEvent(watch->arm);
      handles[count++] = watch->done;
    }
  // A pipe without a watch (its thread could not be made) is looked at after a pause.
  DWORD timeout = INFINITE;
  for (int i = 0; i < 2; ++i)
    if (pipes_[i] != kNoHandle && !watches_[i])
      timeout = kUnwatchedLookMs;
  DWORD const result =
      count ? ::WaitForMultipleObjects(count, handles, FALSE, timeout) : (::Sleep(kUnwatchedLookMs), WAIT_TIMEOUT);
  // A watch whose read ended has said so through `done`, which the wait took; the others are
  // ended now.
  for (DWORD i = 0; firstWatch + i < count; ++i)
    if (result != WAIT_OBJECT_0 + firstWatch + i)
      armed[i]->settle();
  if (watchProcess && result == WAIT_OBJECT_0 + processAt) {
    ended_ = true;
    return Event::InterpreterEnded;
  }
  if (event_ && result == WAIT_OBJECT_0)
    return Event::Woken;
  return Event::Output;
}

void OutputWait::wake() {
  if (event_)
    ::SetEvent(event_);
}

} // namespace platform
