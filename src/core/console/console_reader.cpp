#include "console_reader.h"

#include "core/console/chunk_text.h"

#include "platform/console_pipe.h"
#include "platform/line_end.h"

#include <chrono>
#include <utility>

namespace console {

ConsoleReader::ConsoleReader(platform::NativeHandle stdoutRead, platform::NativeHandle stderrRead,
                             platform::ProcessInfo const &interpreter, std::function<void()> ready,
                             std::function<void()> ended)
    : ready_(std::move(ready)), ended_(std::move(ended)), wait_(stdoutRead, stderrRead, interpreter) {
  start(QThread::HighPriority);
}

void ConsoleReader::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  wait_.wake();
  wait();
}

void ConsoleReader::markDrained() {
  {
    std::lock_guard lock(mutex_);
    drainWanted_ = true;
  }
  wait_.wake();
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
  bool flowing = false; // the last pass found output
  for (;;) {
    bool drainWanted;
    {
      // Only a pass that starts after the request can tell that nothing written before it waits.
      std::lock_guard lock(mutex_);
      if (stopping_)
        return;
      drainWanted = drainWanted_;
    }
    bool found = false;
    // Output before error within a pass; the two are never merged.
    for (int pipe = 0; pipe < 2; ++pipe) {
      if (!waitForRoom())
        return;
      ConsoleChunk chunk;
      chunk.raw = wait_.read(pipe, kReadCap);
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
      flowing = true;
      // Whatever the interpreter left running may keep the pipes full after it has gone.
      if (wait_.endedNow())
        ended_();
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
    if (std::exchange(flowing, false)) {
      // The stream may only have paused: what comes in the next moment is read as one chunk.
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, std::chrono::milliseconds(kGatherMs), [this] { return stopping_; }))
        return;
      continue;
    }
    if (wait_.wait() == platform::OutputWait::Event::InterpreterEnded)
      ended_();
  }
}

} // namespace console
