// The console output reader: reads the interpreter's output and error pipes without blocking,
// decodes each piece of text it finds (a chunk) and makes it ready for the output pane on its own
// thread, and queues it for the user-interface thread. It reads on while the window shows what it
// read before, so reading, decoding and painting overlap; it waits while the window has more
// than a few megabytes still to take, and sleeps while the interpreter prints nothing.
#pragma once

#include "core/console/pane_entry.h"

#include "platform/codepage.h"
#include "platform/console_pipe.h"
#include "platform/native_handle.h"
#include "platform/output_wait.h"

#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace console {

// One chunk of console output, as read and as shown.
struct ConsoleChunk {
  int pipeIndex = 0; // 0 output, 1 error
  std::string raw;   // the bytes as read
  PaneEntry header;  // "Serial: N, time elapse: S.sss" and a line end; added when shown
  // The chunk's text and the line end after it; shared, so that the pane can keep it as it is.
  std::shared_ptr<PaneEntry const> text;
};

class ConsoleReader : public QThread {
  Q_OBJECT

public:
  // Starts reading at once. `ready` is called on the reader's thread when chunks wait where
  // there were none; the user-interface thread then takes them with takeChunks(). `ended` is
  // called on the reader's thread, once, when the interpreter has ended. The pipes and
  // `interpreter` stay owned by the caller, which stops the reader (stop()) before it closes them.
  ConsoleReader(platform::NativeHandle stdoutRead, platform::NativeHandle stderrRead,
                platform::ProcessInfo const &interpreter, std::function<void()> ready, std::function<void()> ended);

  // Asks the thread to end and waits for it.
  void stop();
  // The chunks read since the last call, in the order they were read. `drained`, when given, says
  // whether the mark asked for with markDrained() came after them.
  std::vector<ConsoleChunk> takeChunks(bool *drained = nullptr);

  // Most bytes read from one pipe in one pass; the pause after output stopped coming, before the
  // next look (so that a stream is read in chunks as large as a pipe fills meanwhile, not in the
  // producer's small writes); how many bytes may wait for the window before the reader waits too.
  static constexpr std::size_t kReadCap = 1024 * 1024;
  static constexpr int kGatherMs = 10;
  static constexpr std::size_t kWaitingMax = 1024 * 1024;

  // Marks the end of the next pass that finds both pipes empty: every chunk written to the pipes
  // before the call is then queued, and the takeChunks() that takes the last of them says so.
  void markDrained();

protected:
  void run() override;

private:
  // Waits while the window is behind; false when stopping.
  bool waitForRoom();
  void queue(ConsoleChunk chunk);

  std::function<void()> ready_;
  std::function<void()> ended_;
  platform::StreamDecoder decoders_[2];
  platform::OutputWait wait_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<ConsoleChunk> chunks_;
  std::size_t waitingBytes_ = 0;
  bool stopping_ = false;
  bool drainWanted_ = false;
  bool drainReached_ = false;
};

} // namespace console
