// The console output reader: polls the interpreter's output and error pipes without blocking and
// hands each piece of text it finds (a chunk) to the user-interface thread. It waits until the
// chunk has been handled there before it reads on, so that the handlers may show a message box
// and nothing more is read meanwhile.
#pragma once

#include "platform/native_handle.h"

#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

class ConsoleReader : public QThread {
  Q_OBJECT

public:
  // Called on the user-interface thread with the pipe's index (0 output, 1 error) and the bytes.
  using ChunkHandler = std::function<void(int pipeIndex, std::string const &chunk)>;

  // Starts polling at once. The pipes stay owned by the caller, which stops the reader (stop())
  // before it closes them. Must be created on the user-interface thread.
  ConsoleReader(platform::NativeHandle stdoutRead, platform::NativeHandle stderrRead, ChunkHandler handler);

  // Asks the thread to end and waits for it. Safe while the thread waits for a hand-over.
  void stop();

  // Runs `done` on the user-interface thread after the next pass that finds both pipes empty, so
  // after every chunk that was waiting has been handled. One request at a time: ask again only
  // after `done` has run.
  void whenDrained(std::function<void()> done);

  // Most bytes read from one pipe in one pass, and the pause between two passes.
  static constexpr std::size_t kReadCap = 4 * 1024 * 1024;
  static constexpr int kPollIntervalMs = 10;

signals:
  void chunkRead(int pipeIndex);
  void drained();

protected:
  void run() override;

private:
  void handOver(int pipeIndex);
  void handle(int pipeIndex);

  platform::NativeHandle pipes_[2];
  ChunkHandler handler_;
  std::string chunk_;                 // the chunk read last, handed over to the user-interface thread
  std::function<void()> whenDrained_; // user-interface thread only

  std::mutex mutex_;
  std::condition_variable handled_;
  bool handedOver_ = false;
  bool stopping_ = false;
  bool drainWanted_ = false;
};
