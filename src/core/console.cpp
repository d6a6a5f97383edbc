/*
 * Runs the hidden command interpreter. start creates the pipes, launches the interpreter and
 * closes its ends on this side, then gives the stdin write end to a ConsoleWriter and the two
 * output read ends to a ConsoleReader. The writer reports a failed write by queuing writeFailed
 * onto this object's thread. The reader passes each chunk to show. submit keeps count of the shell
 * level before posting each line, and the destructor undoes start.
 */
#include "console.h"

#include "ansi_text.h"
#include "chunk_text.h"
#include "command_words.h"
#include "console_reader.h"
#include "console_writer.h"

#include "platform/system_error.h"

Console::Console(QObject *parent) : QObject(parent) {}

Console::~Console() {
  // EXIT is posted while the writer still exists, before the reader stops and the pipes close.
  if (writer_)
    writer_->post("EXIT");
  if (reader_)
    reader_->stop();
  reader_.reset();
  writer_.reset();
  platform::closeProcessHandles(process_);
  platform::closeProgramEnds(pipes_);
  platform::closeInterpreterEnds(pipes_);
}

Console::StartResult Console::start() {
  StartResult result;
  result.pipes = platform::createConsolePipes(pipes_);
  result.interpreter = fromAnsi(platform::interpreterCommandLine());
  platform::InterpreterStart started = platform::startInterpreter(pipes_, process_);
  result.outcome = started.outcome;
  if (started.outcome != platform::InterpreterStart::Outcome::Started) {
    result.reason = QString::fromStdString(platform::systemErrorText(started.code));
    return result;
  }
  // Closed only after a successful start; on failure they stay open until the destructor closes
  // them.
  platform::closeInterpreterEnds(pipes_);
  clock_.start();
  writer_ = std::make_unique<ConsoleWriter>(pipes_.stdinWrite, [this](int code) {
    QMetaObject::invokeMethod(this, [this, code] { emit writeFailed(code); }, Qt::QueuedConnection);
  });
  reader_ = std::make_unique<ConsoleReader>(pipes_.stdoutRead, pipes_.stderrRead,
                                            [this](int pipe, std::string const &chunk) { show(pipe, chunk); });
  return result;
}

void Console::submit(QString const &line) {
  QString sent = line;
  switch (classifyCommand(line)) {
  case CommandWord::Cls:
    emit clearRequested();
    // Emptied so the interpreter gets an empty line instead of CLS.
    sent.clear();
    break;
  case CommandWord::Shell:
    ++shellLevel_;
    break;
  case CommandWord::Exit:
    // EXIT is still posted to the interpreter on both paths; only the level count differs.
    if (shellLevel_ == 1)
      emit exitRequested();
    else
      --shellLevel_;
    break;
  case CommandWord::Ordinary:
    break;
  }
  if (writer_)
    writer_->post(toAnsi(sent));
  emit submitted(line);
}

void Console::show(int pipeIndex, std::string const &chunk) {
  ++serial_;
  double seconds = double(clock_.elapsed()) / 1000.0;
  // The third chunk, 2.5 seconds after start, gets "Serial: 3, time elapse:    2.500", since %9.3f
  // pads to nine characters.
  QString entry = QString::asprintf("Serial: %d, time elapse:%9.3f", serial_, seconds);
  entry += QLatin1String(platform::kLineEnd.data(), qsizetype(platform::kLineEnd.size()));
  // Each pipe has its own decoder, so a character split across one pipe's chunks is never joined
  // with the other pipe's bytes.
  entry += decodeChunk(decoders_[pipeIndex], QByteArrayView(chunk.data(), qsizetype(chunk.size())));
  emit chunkShown(entry, pipeIndex, chunk);
}
