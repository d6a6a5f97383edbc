// The hidden console: the interpreter behind three pipes, a writer thread that feeds it command
// lines and a reader thread that brings back what it prints. Lines are submitted as typed: the
// console's own words (CLS, EXIT, the shell words) are handled here, and everything else goes to
// the interpreter in the system code page. Lives on the user-interface thread.
#pragma once

#include "core/console/console_reader.h"
#include "core/console/line_console.h"
#include "core/console/running_command.h"

#include "platform/console_pipe.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class CommandStop;
}

namespace console {

class ConsoleWriter;

class Console : public LineConsole {
  Q_OBJECT

public:
  struct StartResult {
    platform::InterpreterStart::Outcome outcome = platform::InterpreterStart::Outcome::Failed;
    QString interpreter;                      // as COMSPEC names it, or the default
    QString reason;                           // the system's text when it could not start
    std::vector<platform::SystemError> pipes; // failed steps of the pipes' creation

    // Why the console does not run, for the status bar; empty when it started.
    QString problem() const;
  };

  explicit Console(QObject *parent = nullptr);
  // Asks the interpreter to end ("EXIT"), stops the reader, closes the pipes and ends whatever
  // the interpreter leaves running (endInterpreterSession), so that nothing the console started
  // outlives the program unless it made itself a daemon.
  ~Console() override;

  // Creates the pipes and starts the interpreter, in the program's current folder. Call once;
  // restart() starts it again.
  StartResult start();
  // Ends the interpreter and everything it runs, and starts a new one as start() does: shell
  // level 1, no stop under way. The pane keeps its text and gets a notice that a new console
  // started (or why it did not); restarted() follows.
  StartResult restart();
  bool isRunning() const { return writer_ != nullptr; }

  // Handles `line` as if typed into the command line: CLS clears (only a line end reaches the
  // interpreter), a shell word opens a nested level, EXIT leaves one or, at the outermost level,
  // asks the application to end. Does nothing but emit submitted() when no interpreter runs.
  void submit(QString const &line);
  // The same for a line the program makes itself, in 8-bit text: its bytes reach the interpreter
  // unchanged, also those the code page cannot show.
  void submitLine(std::string const &line) override;
  int shellLevel() const { return shellLevel_; }

  // Chunks shown so far; each is shown under the header "Serial: N, time elapse:  S.sss".
  int chunkCount() const { return serial_; }

  // What the interpreter does now. Reads the system's process table: a few times a second at most.
  struct Activity {
    enum class State {
      NotStarted, // no interpreter was started
      Ready,      // it waits for a line: it has no child process
      Running,    // a command runs: `commandLine` (the line that started it) for `elapsed`
      Ended,      // it has ended without being asked to
    };
    State state = State::NotStarted;
    QString commandLine;
    std::chrono::milliseconds elapsed{0};
  };
  Activity activity() const;

  // Stops the running command and everything it started, and leaves the interpreter with its
  // process, folder and variables; nested shells (adb shell, sh, cmd) end with it, back to shell
  // level 1. Lines submitted meanwhile wait and follow, in order, once the command's output has
  // been shown. The outcome comes as one notice(). Nothing happens while a stop runs, or when no
  // interpreter runs.
  void stopCommand();
  bool isStopping() const { return stopping_; }

  // Shows at once what has been read and waits to be shown, instead of when its turn comes.
  void showWaitingOutput() { takeChunks(); }

  // What CLS does, without a line for the history: clears the pane and sends an empty line (but
  // not to an interpreter that has ended).
  void clear();

signals:
  // A line was submitted, after its special words were handled (for the command history).
  void submitted(QString const &line);
  void clearRequested();
  // EXIT at the outermost level: the application ends, without saving its settings.
  void exitRequested();
  // A line could not be written; `code` is the system's error code. Once per failed line.
  void writeFailed(int code);
  // One line of the console's own for the pane, such as the outcome of a stop.
  void notice(QString const &line);
  // The interpreter has ended (killed from outside, or ended by a line it ran), and what it left
  // running has been ended too. Once per interpreter.
  void interpreterEnded();
  // restart() has started a new interpreter, or tried to.
  void restarted();

private:
  // `line` as typed and shown, and `bytes` as the interpreter gets them.
  void submit(QString const &line, std::string bytes);
  // The line that started what runs now; the program's name when no line is known.
  QString runningCommandLine(std::vector<platform::ProcessEntry> const &processes,
                             std::chrono::milliseconds *elapsed = nullptr) const;
  void advanceStop();
  // Stops the reader and writer, closes the pipes and ends the interpreter's session; `sayExit`
  // writes "EXIT" first, as the program's end does.
  void shutDown(bool sayExit);
  void onInterpreterEnded(int generation);
  // Shows what the reader has read, on the user-interface thread.
  void takeChunks();
  void show(ConsoleChunk &chunk);

  platform::ConsolePipes pipes_;
  platform::ProcessInfo process_;
  std::unique_ptr<ConsoleWriter> writer_;
  std::unique_ptr<ConsoleReader> reader_;
  QElapsedTimer clock_;
  int serial_ = 0;
  bool showing_ = false;  // chunkShown's handlers run
  bool deferred_ = false; // chunks came while they ran
  int shellLevel_ = 1;
  SentLines sentLines_;
  std::unique_ptr<platform::CommandStop> stop_;
  QTimer stopTimer_;
  QString stoppedLine_;              // what the stop was asked for
  bool stopping_ = false;            // from the request until its notice is out
  std::function<void()> afterDrain_; // runs once the reader has passed its drain mark
  int generation_ = 0;               // counts interpreters: a late word of an earlier one is ignored
};

} // namespace console
