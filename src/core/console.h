// The hidden console: the interpreter behind three pipes, a writer thread that feeds it command
// lines and a reader thread that brings back what it prints. Lines are submitted as typed: the
// console's own words (CLS, EXIT, the shell words) are handled here, and everything else goes to
// the interpreter in the system code page. Lives on the user-interface thread.
#pragma once

#include "platform/codepage.h"
#include "platform/console_pipe.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class ConsoleReader;
class ConsoleWriter;

class Console : public QObject {
  Q_OBJECT

public:
  struct StartResult {
    platform::InterpreterStart::Outcome outcome = platform::InterpreterStart::Outcome::Failed;
    QString interpreter;                      // as COMSPEC names it, or the default
    QString reason;                           // the system's text when it could not start
    std::vector<platform::SystemError> pipes; // failed steps of the pipes' creation
  };

  explicit Console(QObject *parent = nullptr);
  // Asks the interpreter to end ("EXIT"), stops the reader and closes the pipes.
  ~Console() override;

  // Creates the pipes and starts the interpreter. Call once.
  StartResult start();
  bool isRunning() const { return writer_ != nullptr; }

  // Handles `line` as if typed into the command line: CLS clears (only a line end reaches the
  // interpreter), a shell word opens a nested level, EXIT leaves one or, at the outermost level,
  // asks the application to end. Does nothing but emit submitted() when no interpreter runs.
  void submit(QString const &line);
  int shellLevel() const { return shellLevel_; }

  // Chunks shown so far; each is shown under the header "Serial: N, time elapse:  S.sss".
  int chunkCount() const { return serial_; }

signals:
  // A line was submitted, after its special words were handled (for the command history).
  void submitted(QString const &line);
  void clearRequested();
  // EXIT at the outermost level: the application ends, without saving its settings.
  void exitRequested();
  // One chunk as shown: its header, a line end and its text. `raw` holds the bytes as read.
  void chunkShown(QString const &entry, int pipeIndex, std::string const &raw);
  // A line could not be written; `code` is the system's error code. Once per failed line.
  void writeFailed(int code);

private:
  void show(int pipeIndex, std::string const &chunk);

  platform::ConsolePipes pipes_;
  platform::ProcessInfo process_;
  std::unique_ptr<ConsoleWriter> writer_;
  std::unique_ptr<ConsoleReader> reader_;
  platform::StreamDecoder decoders_[2];
  QElapsedTimer clock_;
  int serial_ = 0;
  int shellLevel_ = 1;
};
