// A manual-reset event: stays set until reset, any number of waits return while it is set.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

enum class WaitResult { Signaled, Timeout, Abandoned, Error };

class TEvent {
public:
  void SetEvent();
  void ResetEvent();
  // Waits at most `milliseconds` for the event to be set.
  WaitResult WaitFor(int milliseconds);

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signaled_ = false;
};
