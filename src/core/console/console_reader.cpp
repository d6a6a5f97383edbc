#include "console_reader.h"

#include "core/console/chunk_text.h"

#include "platform/console_pipe.h"
#include "platform/line_end.h"

#include <chrono>
#include <utility>

namespace console {

ConsoleReader::ConsoleReader(platform::NativeHandle stdoutRead, platform::NativeHandle stderrRead,
                             std::function<void()> ready)
    : pipes_{stdoutRead, stderrRead}, ready_(std::move(ready)) {
  start(QThread::HighPriority);
}

void ConsoleReader::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  wait();
}

void ConsoleReader::markDrained() {
  std::lock_guard lock(mutex_);
  drainWanted_ = true;
}

void ConsoleReader::expectOutput() {
  {
    std::lock_guard lock(mutex_);
    expecting_ = true;
    eagerUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEagerPollMs);
  }
  wake_.notify_all();
}

std::vector<ConsoleChunk> ConsoleReader::takeChunks(bool *drained) {
  std::vector<ConsoleChunk> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(chunks_);
    waitingBytes_ = 0;
    if (drained)
      *drained = std::exchange(drainReached_, false);
  }
  wake_.notify_all();
  return taken;
}

bool ConsoleReader::waitForRoom() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return stopping_ || waitingBytes_ < kWaitingMax; });
  return !stopping_;
}

void ConsoleReader::queue(ConsoleChunk chunk) {
  bool first;
  {
    std::lock_guard lock(mutex_);
    first = chunks_.empty();
    waitingBytes_ += chunk.raw.size() + chunk.text->text.size();
    chunks_.push_back(std::move(chunk));
  }
  if (first)
    ready_();
}

void ConsoleReader::run() {
  for (;;) {
    bool drainWanted;
    {
      // Only a pass that starts after the request can tell that nothing written before it waits.
      std::lock_guard lock(mutex_);
      drainWanted = drainWanted_;
    }
    bool found = false;
    // Output before error within a pass; the two are never merged.
    for (int pipe = 0; pipe < 2; ++pipe) {
      if (!waitForRoom())
        return;
      ConsoleChunk chunk;
      chunk.raw = platform::pipeReadAvailable(pipes_[pipe], kReadCap);
      if (chunk.raw.empty())
        continue;
      found = true;
      chunk.pipeIndex = pipe;
      chunk.text = std::make_shared<PaneEntry const>(
          makePaneEntry({decodeChunk(decoders_[pipe], chunk.raw), platform::kLineEnd}));
      queue(std::move(chunk));
    }
    // While text flows the pipes are read again at once: a pause here would cap reading at a
    // pipe's size per pause.
    if (found) {
      // The answer has begun; the rest of it is read at the usual pace, in chunks as large.
      std::lock_guard lock(mutex_);
      eagerUntil_ = {};
      continue;
    }
    if (drainWanted) {
      {
        std::lock_guard lock(mutex_);
        drainWanted_ = false;
        drainReached_ = true;
      }
      ready_();
    }
    std::unique_lock lock(mutex_);
    bool const eager = std::chrono::steady_clock::now() < eagerUntil_;
    auto const pause = std::chrono::milliseconds(eager ? kEagerPollIntervalMs : kPollIntervalMs);
    if (wake_.wait_for(lock, pause, [this] { return stopping_ || expecting_; }) && stopping_)
      return;
    expecting_ = false;
  }
}

} // namespace console
