// The output pane with Qt's accessibility bridge on (run by run-with-atspi.sh on a virtual display):
// a screen reader reads the whole log over the accessibility bus, and new output reaches it in
// few events.
#include "mainwindow/console_pane.h"
#include "pane_samples.h"

#include <QAccessible>
#include <QProcess>
#include <QTest>

namespace {

QList<QAccessibleEvent *> *recordedEvents = nullptr;

void recordEvent(QAccessibleEvent *event) {
  if (!recordedEvents)
    return;
  if (event->type() == QAccessible::TextInserted) {
    auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
    recordedEvents->append(
        new QAccessibleTextInsertEvent(event->object(), insert->changePosition(), insert->textInserted()));
  } else if (event->type() == QAccessible::TextRemoved) {
    auto *remove = static_cast<QAccessibleTextRemoveEvent *>(event);
    recordedEvents->append(
        new QAccessibleTextRemoveEvent(event->object(), remove->changePosition(), remove->textRemoved()));
  }
}

} // namespace

class TestConsolePaneAtspi : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void wholeLogIsReadableFromOutside();
  void newTextIsAnnouncedInFewEvents();
};

void TestConsolePaneAtspi::initTestCase() {
  // Turned on by the bridge once it reached the accessibility bus.
  QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
}

void TestConsolePaneAtspi::wholeLogIsReadableFromOutside() {
  ConsolePane pane;
  pane.resize(640, 400);
  for (QString const &entry : mixedLog())
    pane.appendEntry(entry);
  pane.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pane));
  QProcess reader;
  reader.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ROVANTA_FIXTURES "/atspi/read_text.py"), QCoreApplication::applicationName()});
  // The reader's questions are answered by this thread's event loop: wait without blocking it.
  QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 60000);
  QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
  QString out = QString::fromUtf8(reader.readAllStandardOutput());
  qsizetype firstBreak = out.indexOf(QLatin1Char('\n'));
  QCOMPARE(out.left(firstBreak), QStringLiteral("role=text multi-line=1 read-only=1"));
  QCOMPARE(out.mid(firstBreak + 1), shownText(pane));
}

void TestConsolePaneAtspi::newTextIsAnnouncedInFewEvents() {
  QList<QAccessibleEvent *> events;
  recordedEvents = &events;
  QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(recordEvent);
  {
    ConsolePane pane;
    pane.appendEntry(QStringLiteral("before"));
    QTRY_COMPARE(events.size(), 1);
    qDeleteAll(events);
    events.clear();
    int const before = int(pane.shownLength());
    for (int i = 0; i < 500; ++i)
      pane.appendEntry(QStringLiteral("line %1\r\n").arg(i));
    QTRY_VERIFY(!events.isEmpty());
    QTest::qWait(300);
    // One event for all that came within a moment, at the place where it came.
    QVERIFY2(events.size() <= 2, QByteArray::number(events.size()));
    QString announced;
    for (QAccessibleEvent *event : events) {
      auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
      QCOMPARE(insert->changePosition(), before + int(announced.size()));
      announced += insert->textInserted();
    }
    QCOMPARE(announced, shownText(pane).mid(before));
    qDeleteAll(events);
    events.clear();
    // A flood is announced by its end: the last of it, at the place where that stands.
    QString const flood(3 * ConsolePane::kInsertReportMaxChars, QLatin1Char('x'));
    pane.appendEntry(flood);
    QTRY_COMPARE(events.size(), 1);
    auto *floodInsert = static_cast<QAccessibleTextInsertEvent *>(events[0]);
    QCOMPARE(floodInsert->textInserted().size(), ConsolePane::kInsertReportMaxChars);
    QCOMPARE(floodInsert->changePosition(), int(pane.shownLength() - ConsolePane::kInsertReportMaxChars));
    QCOMPARE(floodInsert->textInserted(), shownText(pane).right(ConsolePane::kInsertReportMaxChars));
    qDeleteAll(events);
    events.clear();
    // Text not yet announced is announced before a clear removes all of it.
    pane.appendEntry(QStringLiteral("last"));
    qsizetype length = pane.shownLength();
    pane.clearAll();
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0]->type(), QAccessible::TextInserted);
    QCOMPARE(events[1]->type(), QAccessible::TextRemoved);
    QCOMPARE(static_cast<QAccessibleTextRemoveEvent *>(events[1])->textRemoved().size(), length);
  }
  QAccessible::installUpdateHandler(previous);
  recordedEvents = nullptr;
  qDeleteAll(events);
}

QTEST_MAIN(TestConsolePaneAtspi)
#include "tst_console_pane_atspi.moc"
