#include "show_console.h"

#include "chunk_text.h"
#include "console_pane.h"
#include "mainwindow.h"
#include "platform/console_pipe.h"

TShowConsole::TShowConsole(platform::NativeHandle stdoutRead, platform::NativeHandle stderrRead, TForm2 *form)
    : pipes_{stdoutRead, stderrRead}, form_(form) {
  startTime_.start();
  // Queued: ShowOutput runs on the user-interface thread, which owns this object.
  connect(this, &TShowConsole::chunkRead, this, &TShowConsole::ShowOutput, Qt::QueuedConnection);
  start(QThread::HighPriority);
}

void TShowConsole::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  shown_.notify_all();
  wait();
}

void TShowConsole::run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_)
        return;
    }
    // Output before error within a pass; the two are never merged.
    for (int pipe = 0; pipe < 2; ++pipe) {
      Output = platform::pipeReadAvailable(pipes_[pipe], kReadCap);
      if (!Output.empty())
        handOver(pipe);
    }
    msleep(10);
  }
}

// Like a synchronised call: the thread waits until ShowOutput has run, so that Output, Serial and
// UnknownCount are never touched by both threads at once, and nothing more is read while a
// message box of the device checks is open.
void TShowConsole::handOver(int pipeIndex) {
  std::unique_lock lock(mutex_);
  if (stopping_)
    return;
  handedOver_ = false;
  emit chunkRead(pipeIndex);
  shown_.wait(lock, [this] { return handedOver_ || stopping_; });
}

void TShowConsole::ShowOutput(int pipeIndex) {
  ++Serial;
  double seconds = double(startTime_.elapsed()) / 1000.0;
  QByteArray header = QString::asprintf("Serial: %d, time elapse:%9.3f", Serial, seconds).toLatin1();
  std::string text = decodeChunk(decoders_[pipeIndex], Output);
  form_->CommandText->appendEntry(makePaneEntry(
      {std::string_view(header.constData(), std::size_t(header.size())), platform::kLineEnd, text, platform::kLineEnd}));
  form_->CheckDeviceWords(Output, UnknownCount);
  {
    std::lock_guard lock(mutex_);
    handedOver_ = true;
  }
  shown_.notify_all();
}
