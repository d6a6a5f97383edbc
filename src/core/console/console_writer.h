// Feeds command lines to the interpreter's input from a thread of its own, so that an interpreter
// that stops reading never blocks the user-interface thread. Lines are written whole, in the order
// given; none is dropped while the pipe is open.
#pragma once

#include "platform/native_handle.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace console {

class ConsoleWriter {
public:
  // `onFailure` runs on the writer thread once for each line whose write failed, with the system
  // error code; the pipe stays owned by the caller and must outlive the writer.
  ConsoleWriter(platform::NativeHandle pipe, std::function<void(int code)> onFailure);
  // Gives the queued lines up to `drainMs` to be taken, then stops waiting for the interpreter.
  ~ConsoleWriter();

  ConsoleWriter(ConsoleWriter const &) = delete;
  ConsoleWriter &operator=(ConsoleWriter const &) = delete;

  // Queues one line; the writer adds the line end. Returns at once.
  void post(std::string line);

  // While held, queued lines wait (a command is being stopped and could still read them); release()
  // lets them go, in the order they came.
  void hold();
  void release();

  static constexpr int drainMs = 500;

private:
  void run();

  platform::NativeHandle pipe_;
  std::function<void(int)> onFailure_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  bool closing_ = false;
  bool held_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

} // namespace console
