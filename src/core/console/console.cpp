#include "console.h"

#include "core/console/command_words.h"
#include "core/console/console_reader.h"
#include "core/console/console_writer.h"
#include "core/text/ansi_text.h"

#include "platform/command_control.h"
#include "platform/line_end.h"
#include "platform/system_error.h"

#include <QDir>

#include <chrono>
#include <utility>

namespace console {

namespace {

// How often a running stop is looked at; its escalation keeps its own time.
constexpr int kStopLookMs = 50;
// How long the interpreter is given to end by itself, and what it leaves to end after a hang-up.
constexpr std::chrono::milliseconds kEndGrace{200};

} // namespace

Console::Console(QObject *parent) : LineConsole(parent) {
  stopTimer_.setInterval(kStopLookMs);
  connect(&stopTimer_, &QTimer::timeout, this, &Console::advanceStop);
}

Console::~Console() { shutDown(true); }

void Console::shutDown(bool sayExit) {
  if (writer_) {
    writer_->release();
    if (sayExit)
      writer_->post("EXIT");
  }
  if (reader_)
    reader_->stop();
  reader_.reset();
  writer_.reset();
  // Closed first: what still writes to the pipes gets an error and ends on its own.
  platform::closeProgramEnds(pipes_);
  if (process_.processId != 0)
    platform::endInterpreterSession(process_, kEndGrace);
  platform::closeProcessHandles(process_);
  platform::closeInterpreterEnds(pipes_);
}

QString Console::StartResult::problem() const {
  using Outcome = platform::InterpreterStart::Outcome;
  if (outcome == Outcome::NoInterpreter)
    return tr("Console not running: COMSPEC names no interpreter");
  if (outcome == Outcome::Failed)
    return tr("Console not running: cannot start \"%1\": %2").arg(interpreter, reason);
  return {};
}

Console::StartResult Console::restart() {
  shutDown(false);
  stopTimer_.stop();
  stop_.reset();
  stopping_ = false;
  afterDrain_ = nullptr;
  shellLevel_ = 1;
  sentLines_ = {};
  StartResult result = start();
  if (result.outcome == platform::InterpreterStart::Outcome::Started)
    emit notice(
        tr("A new console started: %1 in %2").arg(result.interpreter, QDir::toNativeSeparators(QDir::currentPath())));
  else
    emit notice(result.problem());
  emit restarted();
  return result;
}

Console::StartResult Console::start() {
  StartResult result;
  result.pipes = platform::createConsolePipes(pipes_);
  result.interpreter = text::fromAnsi(platform::interpreterCommandLine());
  platform::InterpreterStart started = platform::startInterpreter(pipes_, process_);
  result.outcome = started.outcome;
  if (started.outcome != platform::InterpreterStart::Outcome::Started) {
    result.reason = QString::fromStdString(platform::systemErrorText(started.code));
    return result;
  }
  platform::closeInterpreterEnds(pipes_);
  // A restarted console goes on counting its chunks' time from the first start.
  if (!clock_.isValid())
    clock_.start();
  int const generation = ++generation_;
  writer_ = std::make_unique<ConsoleWriter>(pipes_.stdinWrite, [this](int code) {
    QMetaObject::invokeMethod(
        this, [this, code] { emit writeFailed(code); }, Qt::QueuedConnection);
  });
  reader_ = std::make_unique<ConsoleReader>(
      pipes_.stdoutRead, pipes_.stderrRead, process_,
      [this] { QMetaObject::invokeMethod(this, &Console::takeChunks, Qt::QueuedConnection); },
      [this, generation] {
        QMetaObject::invokeMethod(
            this, [this, generation] { onInterpreterEnded(generation); }, Qt::QueuedConnection);
      });
  return result;
}

void Console::onInterpreterEnded(int generation) {
  if (generation != generation_)
    return;
  // Whatever it ran would otherwise go on filling the pane and holding its input, with nothing
  // left to stop it.
  platform::endInterpreterSession(process_, kEndGrace);
  emit interpreterEnded();
}

void Console::submit(QString const &line) { submit(line, text::toAnsi(line)); }

void Console::submitLine(std::string const &line) { submit(text::fromAnsi(line), line); }

void Console::submit(QString const &line, std::string bytes) {
  QString sent = line;
  switch (classifyCommand(line)) {
  case CommandWord::Cls:
    emit clearRequested();
    sent.clear();
    bytes.clear();
    break;
  case CommandWord::Shell:
    ++shellLevel_;
    break;
  case CommandWord::Exit:
    if (shellLevel_ == 1)
      emit exitRequested();
    else
      --shellLevel_;
    break;
  case CommandWord::Ordinary:
    break;
  }
  if (writer_) {
    writer_->post(std::move(bytes));
    if (!sent.isEmpty())
      sentLines_.add(sent, SentLines::Clock::now());
  }
  emit submitted(line);
}

void Console::clear() {
  emit clearRequested();
  if (writer_ && !platform::interpreterEnded(process_))
    writer_->post(std::string());
}

Console::Activity Console::activity() const {
  using State = Activity::State;
  if (!writer_)
    return {};
  if (platform::interpreterEnded(process_))
    return {State::Ended, {}, {}};
  // Until a line is sent the interpreter runs nothing: no need to read the process table.
  if (sentLines_.empty())
    return {State::Ready, {}, {}};
  std::vector<platform::ProcessEntry> processes = platform::runningCommandProcesses(process_);
  if (processes.empty())
    return {State::Ready, {}, {}};
  Activity running{State::Running, {}, {}};
  running.commandLine = runningCommandLine(processes, &running.elapsed);
  return running;
}

QString Console::runningCommandLine(std::vector<platform::ProcessEntry> const &processes,
                                    std::chrono::milliseconds *elapsed) const {
  platform::ProcessEntry const *shown = foregroundProcess(processes, process_.processId);
  if (!shown)
    return {};
  std::chrono::milliseconds age = platform::ageOf(shown->started);
  if (elapsed)
    *elapsed = age;
  QString line = sentLines_.lineBefore(SentLines::Clock::now() - age);
  return line.isEmpty() ? text::fromAnsi(shown->name) : line;
}

void Console::stopCommand() {
  if (!writer_ || stopping_ || platform::interpreterEnded(process_))
    return;
  stoppedLine_ = runningCommandLine(platform::runningCommandProcesses(process_));
  auto stop = std::make_unique<platform::CommandStop>(process_);
  if (!stop->foundCommand()) {
    // With nothing running no nested shell runs either, whatever was typed to open one.
    bool nested = std::exchange(shellLevel_, 1) > 1;
    emit notice(nested ? tr("Nothing is running. The console is back at shell level 1.") : tr("Nothing is running."));
    return;
  }
  stopping_ = true;
  // A command that reads its input must not take lines meant for the interpreter.
  writer_->hold();
  stop_ = std::move(stop);
  stopTimer_.start();
}

void Console::advanceStop() {
  platform::CommandStop::Progress progress = stop_->advance();
  if (progress == platform::CommandStop::Progress::Working)
    return;
  stopTimer_.stop();
  stop_.reset();
  QString line = stoppedLine_.isEmpty() ? tr("the command") : stoppedLine_;
  QString text;
  if (progress == platform::CommandStop::Progress::Stopped) {
    bool nested = std::exchange(shellLevel_, 1) > 1;
    text = nested ? tr("Stopped: %1. The console is back at shell level 1.").arg(line) : tr("Stopped: %1").arg(line);
  } else {
    text = tr("Not stopped: %1 is still running").arg(line);
  }
  // The notice follows the command's last output; lines submitted meanwhile follow the notice.
  afterDrain_ = [this, text] {
    emit notice(text);
    stopping_ = false;
    writer_->release();
  };
  reader_->markDrained();
}

void Console::takeChunks() {
  if (!reader_)
    return;
  // A handler of an earlier chunk is still running (it shows a message box): these come after it.
  if (showing_) {
    deferred_ = true;
    return;
  }
  showing_ = true;
  bool drained = false;
  std::vector<ConsoleChunk> chunks = reader_->takeChunks(&drained);
  for (ConsoleChunk &chunk : chunks)
    show(chunk);
  showing_ = false;
  if (drained)
    if (auto done = std::exchange(afterDrain_, nullptr))
      done();
  if (deferred_) {
    deferred_ = false;
    QMetaObject::invokeMethod(this, &Console::takeChunks, Qt::QueuedConnection);
  }
}

void Console::show(ConsoleChunk &chunk) {
  ++serial_;
  double seconds = double(clock_.elapsed()) / 1000.0;
  std::string header = QString::asprintf("Serial: %d, time elapse:%9.3f", serial_, seconds).toStdString();
  chunk.header = makePaneEntry({header, platform::kLineEnd});
  emit chunkShown(chunk);
}

} // namespace console
