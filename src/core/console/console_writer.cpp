#include "console_writer.h"

#include "platform/console_pipe.h"

namespace console {

ConsoleWriter::ConsoleWriter(platform::NativeHandle pipe, std::function<void(int)> onFailure)
    : pipe_(pipe), onFailure_(std::move(onFailure)), thread_([this] { run(); }) {}

ConsoleWriter::~ConsoleWriter() {
  std::unique_lock lock(mutex_);
  closing_ = true;
  wake_.notify_all();
  // Shutdown writes "EXIT" last; give the interpreter a moment to take it, but an interpreter busy
  // with a long command must not hold the window's closing.
  wake_.wait_for(lock, std::chrono::milliseconds(drainMs), [this] { return queue_.empty(); });
  stop_ = true;
  lock.unlock();
  wake_.notify_all();
  thread_.join();
}

void ConsoleWriter::post(std::string line) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(line));
  }
  wake_.notify_all();
}

void ConsoleWriter::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void ConsoleWriter::release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  wake_.notify_all();
}

void ConsoleWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return (!queue_.empty() && !held_) || stop_; });
    if (stop_)
      return;
    std::string line = queue_.front();
    lock.unlock();
    int code = platform::pipeWriteLine(pipe_, line, stop_);
    if (code != 0 && !stop_)
      onFailure_(code);
    lock.lock();
    queue_.pop_front();
    wake_.notify_all();
  }
}

} // namespace console
