// The console output reader: polls the interpreter's output and error pipes every 10 ms without
// blocking, and hands each piece of text it finds (a chunk) to the user-interface thread, where
// ShowOutput shows it under a numbered, time-stamped header and looks for the device words.
#pragma once

#include "platform/codepage.h"
#include "platform/native_handle.h"

#include <QElapsedTimer>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <string>

class TForm2;

class TShowConsole : public QThread {
  Q_OBJECT

public:
  // Starts polling at once. The pipes stay owned by the window, which stops and joins the thread
  // (Stop) before it closes them.
  TShowConsole(platform::NativeHandle stdoutRead, platform::NativeHandle stderrRead, TForm2 *form);

  // Asks the thread to end and waits for it. Safe while the thread waits for a hand-over.
  void Stop();

  int Serial = 0;       // chunks shown so far
  int UnknownCount = 0; // device-failure lines seen (connection checks)

  // Most bytes read from one pipe in one pass.
  static constexpr std::size_t kReadCap = 4 * 1024 * 1024;

signals:
  void chunkRead(int pipeIndex);

protected:
  void run() override;

private:
  void handOver(int pipeIndex);
  void ShowOutput(int pipeIndex);

  platform::NativeHandle pipes_[2];
  TForm2 *form_;
  QElapsedTimer startTime_;
  platform::StreamDecoder decoders_[2];
  std::string Output; // the chunk read last

  std::mutex mutex_;
  std::condition_variable shown_;
  bool handedOver_ = false;
  bool stopping_ = false;
};
