// Streams a generated text through the real main window's hidden console and prints each figure
// with its target: throughput against the st and urxvt terminals in the same run, peak memory
// over the text, the longest freeze of the window, the time from start to the first shown chunk,
// a search near the start of the log, and the throughput with a screen reader listening on the
// accessibility bus (a second run of this program, started by the first). With --nmea, a text one
// tenth of which is a receiver's NMEA, streamed once with the GNSS decoder cut off and once with
// it: the ratio of the two throughputs and the longest gap with the decoder.
//
//   console_bench [megabytes]          (default 100)
//   console_bench --nmea [megabytes]
#include "core/console/console.h"
#include "core/gnss/gnss_feed.h"
#include "core/text/ansi_text.h"
#include "main/application.h"
#include "mainwindow/console_pane.h"
#include "mainwindow/find_bar.h"
#include "mainwindow/gnss_panel.h"
#include "mainwindow/main_window.h"
#include "ui/messages.h"

#include "process_status.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double const kThroughputTarget = 2.0; // times st's
double const kListenedTarget = 1.5;   // times st's, with a screen reader listening
double const kMemoryTarget = 1.25;    // bytes per byte of text
double const kFreezeTargetMs = 16;    // one frame
double const kFirstChunkTargetMs = 60;
double const kFindTargetMs = 200;
double const kNmeaRatioTarget = 0.95; // throughput with the decoder over without it

// Resident set size now and at its peak, in bytes.
struct Memory {
  qint64 now = 0, peak = 0;
};

Memory memory() { return {processStatusBytes("VmRSS:"), processStatusBytes("VmHWM:")}; }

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

void waitUntil(std::function<bool()> const &done) {
  while (!done())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Runs `program` with `arguments` and returns its wall time in seconds, -1 when it did not run to
// its end. The exit code is not looked at: st ends with 1 ("couldn't read from shell") in some runs
// when its shell has gone.
double timed(QString const &program, QStringList const &arguments) {
  if (program.isEmpty())
    return -1;
  QProcess process;
  QElapsedTimer t;
  t.start();
  process.start(program, arguments);
  if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit)
    return -1;
  return seconds(t);
}

char const *verdict(bool met) { return met ? "met" : "NOT MET"; }

// The application, started in the current folder with /bin/sh; `firstChunk` gets the seconds
// from the start until the first chunk is shown.
std::unique_ptr<Application> startApplication(QString const &iniFile, double &firstChunk) {
  QElapsedTimer startup;
  startup.start();
  auto rovanta = std::make_unique<Application>(iniFile);
  rovanta->mainWindow().show();
  rovanta->console().submit(QStringLiteral("echo ready"));
  ConsolePane const *pane = rovanta->mainWindow().pane;
  waitUntil([&] { return pane->shownLength() > 0; });
  firstChunk = seconds(startup);
  rovanta->console().submit(QStringLiteral("cls"));
  QCoreApplication::processEvents();
  return rovanta;
}

// Streams `file` with cat and returns the seconds until the pane holds all of it.
double stream(Application &rovanta, QString const &file, QByteArray const &lastLine) {
  ConsolePane const *pane = rovanta.mainWindow().pane;
  QElapsedTimer t;
  t.start();
  rovanta.console().submit(QStringLiteral("cat ") + text::fromAnsi(QFile::encodeName(file).toStdString()));
  waitUntil([&] {
    // Done once the file's last line is the last one shown (the pane adds a line end to every
    // chunk, so empty lines follow it).
    qsizetype line = pane->lineCount() - 1;
    while (line > 0 && pane->text().lineBytes(line).empty())
      --line;
    return pane->text().lineBytes(line) == std::string_view(lastLine.constData(), std::size_t(lastLine.size()));
  });
  return seconds(t);
}

// The second run: only the stream, with the accessibility bridge on and a listener on the bus.
int listenedRun(QString const &file, QByteArray const &lastLine) {
  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  double firstChunk = 0;
  std::unique_ptr<Application> rovanta = startApplication(dir.filePath(QStringLiteral("bench.ini")), firstChunk);
  QElapsedTimer wait;
  wait.start();
  waitUntil([&] { return QAccessible::isActive() || wait.elapsed() > 10000; });
  if (!QAccessible::isActive()) {
    std::fprintf(stderr, "the accessibility bridge did not come up\n");
    return 1;
  }
  std::printf("%.3f\n", stream(*rovanta, file, lastLine));
  return 0;
}

// The same stream with a screen reader's listener on the accessibility bus. Returns the seconds,
// -1 when there is no bus to listen on; `heard` says what the listener got.
double listenedStream(QString const &file, qint64 megabytes, QString &heard) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || qEnvironmentVariableIsEmpty("DISPLAY"))
    return -1;
  // Qt does not start the accessibility bus; asking for its address does.
  if (QProcess::execute(QStringLiteral("dbus-send"),
                        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                         QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                         QStringLiteral("org.a11y.Bus.GetAddress")}) != 0)
    return -1;
  QProcess listener;
  listener.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ROVANTA_BENCH_DIR "/atspi_listener.py")});
  if (!listener.waitForReadyRead(20000))
    return -1;
  QProcess run;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  run.setProcessEnvironment(environment);
  run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--listened"), file, QString::number(megabytes)});
  bool ran = run.waitForFinished(600000) && run.exitCode() == 0;
  listener.terminate();
  listener.waitForFinished(20000);
  heard = QString::fromUtf8(listener.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
  return ran ? run.readAllStandardOutput().trimmed().toDouble() : -1;
}

// 80-column lines with a receiver's NMEA between them, one byte in ten; the last line is plain.
QByteArray mixedText(qint64 bytes) {
  QFile file(QStringLiteral(ROVANTA_TEST_DATA "/nmea-rtk-epochs.log"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QList<QByteArray> nmea;
  for (QByteArray const &line : file.readAll().split('\n'))
    if (line.startsWith('$'))
      nmea << line + '\n';
  QByteArray const plain = generatedText(bytes - bytes / 10);
  QByteArray text;
  text.reserve(bytes + 4096);
  qint64 nmeaBytes = 0, plainBytes = 0;
  qsizetype next = 0;
  for (qsizetype at = 0; at < plain.size();) {
    qsizetype end = plain.indexOf('\n', at) + 1;
    text.append(plain.constData() + at, end - at);
    plainBytes += end - at;
    at = end;
    while (at < plain.size() && nmeaBytes * 9 < plainBytes) {
      QByteArray const &line = nmea[next++ % nmea.size()];
      text += line;
      nmeaBytes += line.size();
    }
  }
  return text;
}

// The NMEA run: the same text through a fresh window without the decoder, then with it.
int nmeaRun(qint64 megabytes) {
  QByteArray const text = mixedText(megabytes * 1000 * 1000);
  if (text.isEmpty()) {
    std::fprintf(stderr, "no NMEA sample in %s\n", ROVANTA_TEST_DATA);
    return 1;
  }
  QByteArray const lastLine = text.left(text.size() - 1).mid(text.lastIndexOf('\n', text.size() - 2) + 1);
  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  QString const file = dir.filePath(QStringLiteral("stream.txt"));
  {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  // Three of each, alternating, each in a fresh window: the machine's own drift falls on both.
  std::vector<double> streamSeconds[2], gapMs[2];
  QString fix;
  for (int round = 0; round < 6; ++round) {
    int const decoding = round % 2;
    double firstChunk = 0;
    std::unique_ptr<Application> rovanta =
        startApplication(dir.filePath(QStringLiteral("bench%1.ini").arg(round)), firstChunk);
    if (!decoding)
      QObject::disconnect(&rovanta->console(), &console::Console::chunkShown, &rovanta->gnss(), nullptr);
    qint64 longestGapNs = 0;
    QElapsedTimer tick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longestGapNs = std::max(longestGapNs, tick.nsecsElapsed());
      tick.restart();
    });
    tick.start();
    ticker.start();
    streamSeconds[decoding].push_back(stream(*rovanta, file, lastLine));
    ticker.stop();
    gapMs[decoding].push_back(double(longestGapNs) / 1e6);
    if (decoding)
      fix = rovanta->mainWindow().gnssStatus->text();
  }
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  double const plainSeconds = median(streamSeconds[0]), nmeaSeconds = median(streamSeconds[1]);
  double const plainGap = median(gapMs[0]), nmeaGap = median(gapMs[1]);
  double const mb = double(text.size()) / 1e6;
  double const ratio = plainSeconds / nmeaSeconds;
  std::printf("text:                           %.0f MB of 80-column lines, one byte in ten NMEA; medians of three\n",
              mb);
  std::printf("without the decoder:            %.2f s (%.1f MB/s), longest gap %.1f ms\n", plainSeconds,
              mb / plainSeconds, plainGap);
  std::printf("with the decoder:               %.2f s (%.1f MB/s), longest gap %.1f ms; status bar \"%s\"\n",
              nmeaSeconds, mb / nmeaSeconds, nmeaGap, qPrintable(fix));
  std::printf("throughput with / without:      %.3f (target >= %.2f): %s\n", ratio, kNmeaRatioTarget,
              verdict(ratio >= kNmeaRatioTarget));
  std::printf("longest gap with the decoder:   %.1f ms of a 5 ms timer (target <= %.0f ms): %s\n", nmeaGap,
              kFreezeTargetMs, verdict(nmeaGap <= kFreezeTargetMs));
  std::fflush(stdout);
  return 0;
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rovanta"));
  qputenv("COMSPEC", "/bin/sh");
  // Port 0 is no port: the program follows no adb server, not the machine's own.
  qputenv("ANDROID_ADB_SERVER_PORT", "0");
  messages::setResponder([](messages::Box const &box) {
    std::fprintf(stderr, "unexpected box: %s\n", qPrintable(box.text));
    return messages::Answer::Ok;
  });
  if (argc > 1 && QByteArray(argv[1]) == "--nmea")
    return nmeaRun(argc > 2 ? QByteArray(argv[2]).toLongLong() : 100);
  bool const listened = argc > 3 && QByteArray(argv[1]) == "--listened";
  qint64 const megabytes = listened   ? QByteArray(argv[3]).toLongLong()
                           : argc > 1 ? QByteArray(argv[1]).toLongLong()
                                      : 100;
  qint64 const bytes = megabytes * 1000 * 1000;
  QByteArray const text = generatedText(bytes);
  QByteArray const lastLine = text.left(text.size() - 1).mid(text.lastIndexOf('\n', text.size() - 2) + 1);
  if (listened)
    return listenedRun(QString::fromLocal8Bit(argv[2]), lastLine);

  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  QString const file = dir.filePath(QStringLiteral("stream.txt"));
  {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != bytes) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }

  double firstChunk = 0;
  std::unique_ptr<Application> rovanta = startApplication(dir.filePath(QStringLiteral("bench.ini")), firstChunk);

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
  tick.start();
  ticker.start();
  double const paneSeconds = stream(*rovanta, file, lastLine);
  ticker.stop();
  Memory const after = memory();
  int const chunks = rovanta->console().chunkCount() - 1;

  // A word near the start of the log, typed into the find bar while the view is at the end.
  FindBar bar(rovanta->mainWindow().pane);
  bar.open();
  QElapsedTimer find;
  find.start();
  bar.edit()->setText(QStringLiteral("00000042"));
  waitUntil([&] { return bar.current().isValid(); });
  double const firstMatchMs = seconds(find) * 1000;
  waitUntil([&] { return !bar.isCounting(); });
  double const countedMs = seconds(find) * 1000;
  QString const findStatus = bar.status();
  bar.close();
  rovanta.reset();

  double const pipeSeconds =
      timed(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cat '%1' | cat > /dev/null").arg(file)});
  bool const display = !qEnvironmentVariableIsEmpty("DISPLAY");
  QStringList const catFile{QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("cat '%1'").arg(file)};
  double const stSeconds = display ? timed(QStandardPaths::findExecutable(QStringLiteral("st")), catFile) : -1;
  double const urxvtSeconds = display ? timed(QStandardPaths::findExecutable(QStringLiteral("urxvt")), catFile) : -1;
  QString heard;
  double const listenedSeconds = listenedStream(file, megabytes, heard);

  double const mb = double(bytes) / 1e6;
  auto peer = [&](char const *name, double s) {
    if (s > 0)
      std::printf("%-31s %.2f s (%.1f MB/s)\n", name, s, mb / s);
    else
      std::printf("%-31s not measured (needs a display and the terminal installed)\n", name);
  };
  std::printf("text:                           %.0f MB of 80-column lines, %d chunks\n", mb, chunks);
  peer("plain pipe:", pipeSeconds);
  peer("st terminal:", stSeconds);
  peer("urxvt terminal:", urxvtSeconds);
  std::printf("pane holds all of it:           %.2f s (%.1f MB/s)\n", paneSeconds, mb / paneSeconds);
  if (stSeconds > 0)
    std::printf("throughput over st:             %.2f x (target >= %.2f x): %s\n", stSeconds / paneSeconds,
                kThroughputTarget, verdict(stSeconds / paneSeconds >= kThroughputTarget));
  if (urxvtSeconds > 0)
    std::printf("throughput over urxvt:          %.2f x\n", urxvtSeconds / paneSeconds);
  double const growth = double(after.peak - before.now) / double(bytes);
  std::printf(
      "peak memory growth:             %.2f bytes per byte of text (target <= %.2f): %s (%.0f MB over %.0f MB)\n",
      growth, kMemoryTarget, verdict(growth <= kMemoryTarget), double(after.peak - before.now) / 1e6,
      double(before.now) / 1e6);
  double const freezeMs = double(longestGapNs) / 1e6;
  std::printf("longest gap between ticks:      %.1f ms of a 5 ms timer (target <= %.0f ms): %s\n", freezeMs,
              kFreezeTargetMs, verdict(freezeMs <= kFreezeTargetMs));
  std::printf("start to first chunk:           %.0f ms (target < %.0f ms): %s\n", firstChunk * 1000,
              kFirstChunkTargetMs, verdict(firstChunk * 1000 < kFirstChunkTargetMs));
  std::printf(
      "find near the start:            %.0f ms until \"%s\" shows (target < %.0f ms): %s; %.0f ms to the match\n",
      countedMs, qPrintable(findStatus), kFindTargetMs, verdict(countedMs < kFindTargetMs), firstMatchMs);
  if (listenedSeconds > 0 && stSeconds > 0)
    std::printf("with a screen reader listening: %.2f x st (target >= %.2f x): %s; %.2f s (%.1f MB/s), %s\n",
                stSeconds / listenedSeconds, kListenedTarget, verdict(stSeconds / listenedSeconds >= kListenedTarget),
                listenedSeconds, mb / listenedSeconds, qPrintable(heard));
  else
    std::printf("with a screen reader listening: not measured (needs a session bus, a display, st and the "
                "accessibility bus)\n");
  std::printf("pane / plain pipe throughput:   %.3f\n", pipeSeconds / paneSeconds);
  std::fflush(stdout);
  return 0;
}
