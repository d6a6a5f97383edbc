/*
 * Sets, clears and waits on one flag guarded by a mutex; setting it wakes all waiters.
 */
#include "writing_event.h"

void TEvent::SetEvent() {
  {
    std::lock_guard lock(mutex_);
    signaled_ = true;
  }
  changed_.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard lock(mutex_);
  signaled_ = false;
}

WaitResult TEvent::WaitFor(int milliseconds) {
  std::unique_lock lock(mutex_);
  // A flag already set returns at once, and spurious wakeups check it again.
  bool set = changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return signaled_; });
  return set ? WaitResult::Signaled : WaitResult::Timeout;
}
