/*
 * Starts the source-table browser as a child process and turns the first line of its standard
 * output into a single replied signal. The command line is split into words, the first found
 * beside the program or on PATH. A shared reading state, used by both the output and finish
 * handlers, lets the reply be emitted at most once.
 */
#include "browser_handoff.h"

#include "browser_reply.h"
#include "platform/posix_words.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

namespace {

// A bare name is looked for beside the program first, then on PATH, as Windows looks in the
// program's folder before the search path.
QString locate(QString const &name) {
  // A name with a slash is taken as a path and used as given.
  if (name.contains(QLatin1Char('/')))
    return name;
  QString beside = QStandardPaths::findExecutable(name, {QCoreApplication::applicationDirPath()});
  return beside.isEmpty() ? QStandardPaths::findExecutable(name) : beside;
}

} // namespace

bool BrowserHandOff::start(std::string const &commandLine) {
  std::vector<std::string> words = platform::splitCommandLine(commandLine);
  if (words.empty())
    return false;
  QString program = locate(QFile::decodeName(QByteArray::fromStdString(words.front())));
  if (program.isEmpty())
    return false;
  QStringList arguments;
  for (std::size_t i = 1; i < words.size(); ++i)
    arguments << QFile::decodeName(QByteArray::fromStdString(words[i]));

  auto *browser = new QProcess(this);
  browser->setStandardInputFile(QProcess::nullDevice());
  browser->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The first line, kept only up to the reply's bound while the rest of it is read and dropped.
  struct Reading {
    QByteArray line;
    bool answered = false;
  };
  // Held through a shared pointer so that the handlers' copies keep it alive after this call
  // returns.
  auto reading = std::make_shared<Reading>();
  auto answer = [this, reading] {
    if (reading->answered)
      return;
    reading->answered = true;
    QByteArray line = reading->line;
    if (line.endsWith('\r'))
      line.chop(1);
    std::string reply = ntrip::boundedReply(line.constData(), static_cast<std::size_t>(line.size()));
    emit replied(QByteArray::fromStdString(reply));
  };
  connect(browser, &QProcess::readyReadStandardOutput, this, [browser, reading, answer] {
    QByteArray chunk = browser->readAllStandardOutput();
    if (reading->answered)
      return;
    qsizetype end = chunk.indexOf('\n');
    // One byte past the bound is kept so that boundedReply cuts an overlong line. For example,
    // with 250 bytes held, room is 6: a 10-byte chunk without a newline adds 6 bytes, and later
    // chunks add none.
    qsizetype room = static_cast<qsizetype>(ntrip::kMaxReplyBytes) + 1 - reading->line.size();
    reading->line += chunk.left(std::min(room, end < 0 ? chunk.size() : end));
    if (end >= 0)
      answer();
  });
  connect(browser, &QProcess::finished, this, [browser, reading, answer] {
    // A browser that exits without writing a newline still answers with what it wrote; empty
    // output gives no reply.
    if (!reading->line.isEmpty())
      answer();
    browser->deleteLater();
  });
  browser->start(program, arguments);
  // On failure the process object and its connections are deleted here.
  if (!browser->waitForStarted()) {
    delete browser;
    return false;
  }
  return true;
}

// The reply comes through the pipe, so every native message gets the default handling.
bool BrowserHandOff::takeMessage(void *) { return false; }
