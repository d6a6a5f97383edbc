// The console under load and faults: nothing read is lost, nothing freezes, nothing hangs.
#include "testkit/app_fixture.h"

#include "core/console/console.h"
#include "core/console/console_reader.h"
#include "mainwindow/console_pane.h"
#include "mainwindow/main_window.h"
#include "platform/console_pipe.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

namespace {

// Mixed console text: long lines without a break, UTF-8 of every length, blank lines, CR LF.
QByteArray mixedText(qsizetype bytes) {
  QByteArray text;
  for (int i = 0; text.size() < bytes; ++i) {
    switch (i % 5) {
    case 0:
      text += QByteArray(70000 + i, char('a' + i % 26)) + '\n';
      break;
    case 1:
      text += "Zürich Ωμέγα 東京 🛰 " + QByteArray::number(i) + "\r\n";
      break;
    case 2:
      text += "\n\n";
      break;
    case 3:
      text += "[    " + QByteArray::number(i) + ".000000] dmesg-like line\r\n";
      break;
    default:
      text += QByteArray(3000, '=') + "\t|\n";
    }
  }
  return text + "END-OF-STREAM\n";
}

// The pane's entries without their headers, put back together.
QString chunksOf(QString const &pane) {
  static QRegularExpression const header(QStringLiteral("Serial: (\\d+), time elapse:[ \\d]{4,}\\.\\d{3}\n"));
  QString chunks;
  qsizetype at = 0;
  int serial = 1;
  while (at < pane.size()) {
    // Matched on the header's own line only: matching at an offset of the whole pane would
    // cost a scan of the pane for every chunk.
    QRegularExpressionMatch match = header.match(pane.mid(at, 64), 0, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch() || match.captured(1).toInt() != serial)
      return QStringLiteral("<no header %1 at %2>").arg(serial).arg(at);
    qsizetype start = at + match.capturedEnd();
    qsizetype next = pane.indexOf(QStringLiteral("\nSerial: %1, time elapse:").arg(++serial), start);
    qsizetype end = next < 0 ? pane.size() - 1 : next; // the entry's own line end is not output
    chunks += QStringView(pane).mid(start, end - start);
    at = end + 1;
  }
  return chunks;
}

} // namespace

class TestConsoleFaults : public QObject {
  Q_OBJECT

private slots:
  void streamArrivesWhole_data();
  void streamArrivesWhole();
  void interpreterKilledMidStream();
  void interpreterThatStopsReading();
  void closingWhileOutputFlows();
};

void TestConsoleFaults::streamArrivesWhole_data() {
  QTest::addColumn<QByteArray>("settings");
  QTest::addColumn<bool>("onDisk");
  QTest::newRow("in memory") << QByteArray() << false;
  // The pane's limit at its least: all but the newest megabyte goes to the spill file.
  QTest::newRow("beyond the memory limit") << QByteArray("[console]\npanememory=1\n") << true;
}

void TestConsoleFaults::streamArrivesWhole() {
  QFETCH(QByteArray, settings);
  QFETCH(bool, onDisk);
  AppFixture app(AppFixture::Options{.startWindows = false});
  QFile ini(app.iniFile());
  QVERIFY(ini.open(QIODevice::WriteOnly));
  ini.write(settings);
  ini.close();
  app.startWindows();
  // Larger than the pipe holds, so that the text arrives in several chunks; beyond the limit, so
  // that pages go to disk.
  qsizetype const least = onDisk ? 4 * qsizetype(PaneText::kPageBytes) : 3 * platform::kPipeSize / 2;
  QByteArray text = mixedText(std::max<qsizetype>(4'000'000 / testSlowdown(), least));
  QFile file(app.path(QStringLiteral("stream.txt")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
  file.close();
  app.type(QStringLiteral("cat stream.txt"));
  QVERIFY(app.waitForPane(QStringLiteral("END-OF-STREAM\n"), 60000));
  QString pane = app.pane();
  QVERIFY(app.console().chunkCount() > 1);
  QCOMPARE(chunksOf(pane), QString::fromUtf8(text));
  auto *shown = app.main().findChild<ConsolePane *>(QStringLiteral("pane"));
  QVERIFY(shown);
  QCOMPARE(shown->text().bytesOnDisk() > 0, onDisk);
  if (onDisk)
    QVERIFY(shown->text().bytesInMemory() <= 2 * PaneText::kPageBytes + std::size_t(text.size()) / 8);

  app.fileAnswers = {app.path(QStringLiteral("dump.txt"))};
  app.main().dumpAction->trigger();
  QFile dump(app.path(QStringLiteral("dump.txt")));
  QVERIFY(dump.open(QIODevice::ReadOnly));
  QCOMPARE(dump.readAll(), pane.toUtf8());
  shown->clearAll();
  QCOMPARE(shown->text().bytesInMemory() + shown->text().bytesOnDisk(), std::size_t(0));
}

void TestConsoleFaults::interpreterKilledMidStream() {
  AppFixture app;
  // Numbered lines at a steady pace, so the stream is surely running when the kill comes.
  int const lines = 100000 / testSlowdown();
  app.type(
      QStringLiteral("echo $$ > shell.pid; i=0; while [ $i -lt %1 ]; do echo line-$i; i=$((i+1)); done").arg(lines));
  QVERIFY(app.waitForPane(QStringLiteral("line-%1\n").arg(lines / 50), 20000));
  QFile pidFile(app.path(QStringLiteral("shell.pid")));
  QVERIFY(pidFile.open(QIODevice::ReadOnly));
  QVERIFY(::kill(pidFile.readAll().trimmed().toInt(), SIGKILL) == 0);
  QTest::qWait(300);
  app.type(QStringLiteral("echo after"));
  QVERIFY(QTest::qWaitFor([&] { return !app.boxes.isEmpty(); }, 5000 * testSlowdown()));
  QVERIFY2(app.boxes.first().text.startsWith(QStringLiteral("WriteFile failed with error")),
           qPrintable(app.boxes.first().text));
  // What was read before the kill is all there, in order.
  QString chunks = chunksOf(app.pane());
  QStringList shown = chunks.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QVERIFY(shown.size() > lines / 50);
  for (int i = 0; i < shown.size() - 1; ++i)
    QCOMPARE(shown[i], QStringLiteral("line-%1").arg(i));
}

void TestConsoleFaults::interpreterThatStopsReading() {
  AppFixture app;
  app.type(QStringLiteral("sleep 3; echo awake"));
  // More than the pipe holds: the writer thread has to wait for the interpreter.
  QByteArray filler(5000, 'x');
  int const lines = 2 * int(platform::kPipeSize / filler.size()) + 10;
  for (int i = 0; i < lines; ++i)
    app.send("echo " + QByteArray::number(i) + "-" + filler);
  // Every line was handed over while the interpreter still slept: nothing waited for it.
  QVERIFY(!app.pane().contains(QStringLiteral("awake")));
  // The interpreter runs the lines in order: once the marker is shown, every line before it is.
  app.send("echo all-sent");
  QVERIFY(app.waitForPane(QStringLiteral("all-sent\n"), 30000));
  QStringList shown = chunksOf(app.pane()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QCOMPARE(shown.size(), lines + 2);
  QCOMPARE(shown.last(), QStringLiteral("all-sent"));
  QCOMPARE(shown.first(), QStringLiteral("awake"));
  for (int i = 0; i < lines; ++i)
    QCOMPARE(shown[i + 1], QString::number(i) + QLatin1Char('-') + QString::fromLatin1(filler));
}

void TestConsoleFaults::closingWhileOutputFlows() {
  AppFixture app;
  app.type(QStringLiteral("yes 'endless output'"));
  QVERIFY(app.waitForPane(QStringLiteral("endless output\n")));
  // Closing stops the reader while it may be handing over a chunk; it must neither hang nor crash.
  app.main().close();
  app.stopWindows();
  app.startWindows();
  app.type(QStringLiteral("echo fresh"));
  QVERIFY(app.waitForPane(QStringLiteral("fresh\n")));
}

QTEST_MAIN(TestConsoleFaults)
#include "tst_console_faults.moc"
