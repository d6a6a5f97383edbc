// Messages and counts as a screen reader reads them over the accessibility bus (run by
// run-with-atspi.sh on a virtual display): the status bar's receiver hint and console state, the
// source-table browser's status line after a 404 and its count, a menu item named without its
// shortcut.
#include "srctblbrows/test_caster.h"
#include "testkit/app_fixture.h"

#include "mainwindow/main_window.h"
#include "srctblbrows/browser_arguments.h"
#include "srctblbrows/source_table_window.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QStatusBar>
#include <QTest>

namespace {

// What read_names.py printed for `names`, one line each, then any name with a tab.
QStringList readNames(QStringList const &names) {
  QProcess reader;
  reader.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(ROVANTA_FIXTURES "/atspi/read_names.py"),
                                                               QCoreApplication::applicationName()} +
                                                       names);
  // The reader's questions are answered by this thread's event loop: wait without blocking it.
  if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60000))
    return {QStringLiteral("reader still running")};
  QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  QString const problems = QString::fromUtf8(reader.readAllStandardError());
  if (!problems.isEmpty())
    lines << QStringLiteral("error: ") + problems;
  return lines;
}

bool statusBarShows(MainWindow &window, QString const &start) {
  for (QLabel const *label : window.statusBar()->findChildren<QLabel *>())
    if (label->isVisible() && label->text().startsWith(start))
      return true;
  return false;
}

} // namespace

class TestMessagesAtspi : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void statusBarAndMenu();
  void browserStatusAfterNotFound();
};

void TestMessagesAtspi::initTestCase() {
  // Turned on by the bridge once it reached the accessibility bus.
  QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
}

void TestMessagesAtspi::statusBarAndMenu() {
  AppFixture::Options options;
  options.fakeAdbServer = true;
  AppFixture app(options);
  app.adbServer().setDevices("RX123                  unauthorized usb:1-4.1 transport_id:1\n");
  app.main().show();
  QVERIFY(QTest::qWaitForWindowExposed(&app.main()));
  QString const hint = QStringLiteral("RX123 is unauthorized: accept the USB debugging prompt on the receiver");
  QVERIFY(QTest::qWaitFor([&] { return statusBarShows(app.main(), hint); }, 10000 * testSlowdown()));
  QVERIFY(QTest::qWaitFor([&] { return statusBarShows(app.main(), QStringLiteral("Ready")); }, 10000));
  QCOMPARE(readNames({hint, QStringLiteral("Ready"), QStringLiteral("Stop command")}).join(u'\n'),
           QStringList({"label: " + hint, "label: Ready", "menu item: Stop command"}).join(u'\n'));

  // A running command is read with its line and time.
  app.type(QStringLiteral("sleep 30"));
  QVERIFY(QTest::qWaitFor([&] { return statusBarShows(app.main(), QStringLiteral("Running: sleep 30")); },
                          10000 * testSlowdown()));
  QString running = readNames({QStringLiteral("Running: sleep 30 \u00b7 0:*")}).join(u'\n');
  QVERIFY2(running.startsWith(QStringLiteral("label: Running: sleep 30 \u00b7 0:")) && !running.contains(u'\n'),
           qPrintable(running));
  app.main().stopAction->trigger();
  QVERIFY(QTest::qWaitFor([&] { return statusBarShows(app.main(), QStringLiteral("Ready")); }, 10000));
}

void TestMessagesAtspi::browserStatusAfterNotFound() {
  TestCaster caster(TestCaster::Style::NotFound);
  srctbl::SourceTableWindow window(srctbl::parseBrowserArguments({caster.address().toStdString()}),
                                   [](std::string const &, QWidget &) { return true; });
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QString const status = QStringLiteral("Could not fetch the table: HTTP 404 Not Found.");
  QVERIFY(QTest::qWaitFor([&] { return window.findChild<QLabel *>(QStringLiteral("status"))->text() == status; },
                          20000 * testSlowdown()));
  QCOMPARE(readNames({status, QStringLiteral("0 of 0 mountpoints")}).join(u'\n'),
           QStringList({"label: " + status, "label: 0 of 0 mountpoints"}).join(u'\n'));
}

QTEST_MAIN(TestMessagesAtspi)
#include "tst_messages_atspi.moc"
