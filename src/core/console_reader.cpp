#include "console_reader.h"

#include "platform/console_pipe.h"

#include <utility>

ConsoleReader::ConsoleReader(platform::NativeHandle stdoutRead, platform::NativeHandle stderrRead, ChunkHandler handler)
    : pipes_{stdoutRead, stderrRead}, handler_(std::move(handler)) {
  // Queued: the handler runs on the user-interface thread, which owns this object.
  connect(this, &ConsoleReader::chunkRead, this, &ConsoleReader::handle, Qt::QueuedConnection);
  connect(
      this, &ConsoleReader::drained, this,
      [this] {
        if (auto done = std::exchange(whenDrained_, nullptr))
          done();
      },
      Qt::QueuedConnection);
  start(QThread::HighPriority);
}

void ConsoleReader::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  handled_.notify_all();
  wait();
}

void ConsoleReader::whenDrained(std::function<void()> done) {
  whenDrained_ = std::move(done);
  std::lock_guard lock(mutex_);
  drainWanted_ = true;
}

void ConsoleReader::run() {
  for (;;) {
    bool drainWanted = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_)
        return;
      // Only a pass that starts after the request can tell that nothing written before it waits.
      drainWanted = drainWanted_;
    }
    // Output before error within a pass; the two are never merged.
    bool readAny = false;
    for (int pipe = 0; pipe < 2; ++pipe) {
      chunk_ = platform::pipeReadAvailable(pipes_[pipe], kReadCap);
      if (!chunk_.empty()) {
        readAny = true;
        handOver(pipe);
      }
    }
    if (drainWanted && !readAny) {
      std::lock_guard lock(mutex_);
      drainWanted_ = false;
      emit drained();
    }
    msleep(kPollIntervalMs);
  }
}

// Like a synchronised call: chunk_ is never touched by both threads at once.
void ConsoleReader::handOver(int pipeIndex) {
  std::unique_lock lock(mutex_);
  if (stopping_)
    return;
  handedOver_ = false;
  emit chunkRead(pipeIndex);
  handled_.wait(lock, [this] { return handedOver_ || stopping_; });
}

void ConsoleReader::handle(int pipeIndex) {
  handler_(pipeIndex, chunk_);
  {
    std::lock_guard lock(mutex_);
    handedOver_ = true;
  }
  handled_.notify_all();
}
