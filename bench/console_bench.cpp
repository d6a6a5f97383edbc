// Streams a generated text through the real main window's hidden console and prints how fast the
// pane takes it, how long the window froze at worst, the memory it cost, and how long a first
// echo takes; then the same text through a plain pipe and, with a display, through the st
// terminal, as peers.
//
//   console_bench [megabytes]      (default 100)
#include "core/ansi_text.h"
#include "core/console.h"
#include "main/application.h"
#include "mainwindow/console_pane.h"
#include "mainwindow/main_window.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Resident set size now and at its peak, in bytes.
struct Memory {
  qint64 now = 0, peak = 0;
};

Memory memory() {
  Memory m;
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return m;
  for (QByteArray const &line : status.readAll().split('\n')) {
    auto kib = [&](char const *key) { return line.mid(qsizetype(strlen(key))).trimmed().split(' ').first().toLongLong() * 1024; };
    if (line.startsWith("VmRSS:"))
      m.now = kib("VmRSS:");
    else if (line.startsWith("VmHWM:"))
      m.peak = kib("VmHWM:");
  }
  return m;
}

// Forgets the peak so far, so that the next peak is the stream's.
void resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly))
    clear.write("5");
}

QByteArray generatedText(qint64 bytes) {
  QByteArray text;
  text.reserve(bytes);
  QByteArray const alphabet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
  for (qint64 line = 0; text.size() < bytes; ++line) {
    QByteArray row = QByteArray::number(line).rightJustified(8, '0') + ' ';
    while (row.size() < 79)
      row += alphabet[int((line * 7 + row.size() * 13) % alphabet.size())];
    text += row + '\n';
  }
  text.truncate(bytes - 1);
  text += '\n';
  return text;
}

double seconds(QElapsedTimer const &t) { return double(t.nsecsElapsed()) / 1e9; }

// Runs `program` with `arguments` and returns its wall time in seconds, -1 when it did not run.
double timed(QString const &program, QStringList const &arguments) {
  QProcess process;
  QElapsedTimer t;
  t.start();
  process.start(program, arguments);
  if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit)
    return -1;
  return seconds(t);
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rovanta"));
  qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
  qint64 const bytes = megabytes * 1000 * 1000;

  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  qputenv("COMSPEC", "/bin/sh");
  messages::setResponder([](messages::Box const &box) {
    std::fprintf(stderr, "unexpected box: %s\n", qPrintable(box.text));
    return messages::Answer::Ok;
  });
  QString const file = dir.filePath(QStringLiteral("stream.txt"));
  {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(generatedText(bytes)) != bytes) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }

  // Start to first chunk: the windows come up and an echo's output is shown.
  QElapsedTimer startup;
  startup.start();
  auto rovanta = std::make_unique<Application>(dir.filePath(QStringLiteral("bench.ini")));
  rovanta->mainWindow().show();
  rovanta->console().submit(QStringLiteral("echo ready"));
  while (rovanta->mainWindow().pane->shownLength() == 0)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  double const firstChunk = seconds(startup);
  rovanta->console().submit(QStringLiteral("cls"));
  QCoreApplication::processEvents();

  // The stream, with a 5 ms timer on the user-interface thread to see how long it is held up.
  qint64 longestGapNs = 0;
  QElapsedTimer tick;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestGapNs = std::max(longestGapNs, tick.nsecsElapsed());
    tick.restart();
  });
  Memory const before = memory();
  resetPeak();
  QElapsedTimer stream;
  stream.start();
  tick.start();
  ticker.start();
  rovanta->console().submit(QStringLiteral("cat ") + fromAnsi(QFile::encodeName(file).toStdString()));
  // Every byte is ASCII, and each chunk adds a header: done once the view holds the text's length.
  while (rovanta->mainWindow().pane->shownLength() < bytes)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  double const paneSeconds = seconds(stream);
  ticker.stop();
  Memory const after = memory();
  int const chunks = rovanta->console().chunkCount() - 1;

  double const pipeSeconds = timed(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cat '%1' | cat > /dev/null").arg(file)});
  double stSeconds = -1;
  QString const st = QStandardPaths::findExecutable(QStringLiteral("st"));
  if (!qEnvironmentVariableIsEmpty("DISPLAY") && !st.isEmpty())
    stSeconds = timed(st, {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat '%1'").arg(file)});

  double const mb = double(bytes) / 1e6;
  std::printf("text:                 %.0f MB of 80-column lines, %d chunks\n", mb, chunks);
  std::printf("pane holds all of it: %.2f s, %.1f MB/s\n", paneSeconds, mb / paneSeconds);
  std::printf("longest freeze:       %.1f ms (gap between two ticks of a 5 ms timer)\n", double(longestGapNs) / 1e6);
  std::printf("peak memory:          %.2f x the text (%.0f MB over the %.0f MB before the stream)\n",
              double(after.peak - before.now) / double(bytes), double(after.peak - before.now) / 1e6,
              double(before.now) / 1e6);
  std::printf("start to first chunk: %.0f ms\n", firstChunk * 1000);
  std::printf("plain pipe:           %.2f s (%.1f MB/s)\n", pipeSeconds, mb / pipeSeconds);
  if (stSeconds > 0)
    std::printf("st terminal:          %.2f s (%.1f MB/s); pane / st throughput: %.2f\n", stSeconds, mb / stSeconds,
                stSeconds / paneSeconds);
  else
    std::printf("st terminal:          not measured (needs a display and Debian's stterm)\n");
  std::printf("pane / plain pipe throughput: %.3f\n", pipeSeconds / paneSeconds);
  std::fflush(stdout);

  rovanta.reset();
  return 0;
}
