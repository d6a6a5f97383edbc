// A console that can always be got back: when the interpreter is killed, what it ran ends with it,
// a typed line is answered, and Restart console starts a new interpreter under the same pane; what
// the console started does not outlive the program unless it made itself a daemon.
#include "testkit/app_fixture.h"

#include "core/console/console.h"
#include "mainwindow/console_pane.h"
#include "mainwindow/main_window.h"
#include "platform/process_table.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

namespace {

QString consoleState(AppFixture &app) { return app.main().consoleState->text(); }

// The interpreter's process id, as it says itself.
long interpreterId(AppFixture &app) {
  static int asked = 0;
  QString const end = QStringLiteral("-end-%1\n").arg(++asked);
  app.type(QStringLiteral("echo pid-$$") + end.chopped(1));
  if (!app.waitForPane(end))
    return 0;
  QRegularExpression const id(QStringLiteral("pid-(\\d+)") + QRegularExpression::escape(end));
  return id.match(app.pane()).captured(1).toLong();
}

// The first running process named `name` whose parent is `parent`; 0 when none is there within 5 s.
long childNamed(long parent, std::string const &name) {
  long found = 0;
  (void)QTest::qWaitFor(
      [&] {
        for (platform::ProcessEntry const &entry : platform::readProcessTable())
          if (entry.parentId == parent && entry.name == name)
            found = entry.id;
        return found != 0;
      },
      5000 * testSlowdown());
  return found;
}

// Whether `pid` runs (a zombie has ended).
bool runs(long pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return false;
  QByteArray const line = stat.readAll();
  return !line.mid(line.lastIndexOf(')') + 2, 1).contains('Z');
}

// The process whose command line is `words`; 0 when none is there within 5 s.
long processRunning(QList<QByteArray> const &words) {
  long found = 0;
  (void)QTest::qWaitFor(
      [&] {
        for (platform::ProcessEntry const &entry : platform::readProcessTable()) {
          QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry.id));
          if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == words.join('\0') + '\0')
            found = entry.id;
        }
        return found != 0;
      },
      5000 * testSlowdown());
  return found;
}

bool ends(long pid) {
  return QTest::qWaitFor([&] { return !runs(pid); }, 5000 * testSlowdown());
}

} // namespace

class TestConsoleRestart : public QObject {
  Q_OBJECT

private slots:
  void killedInterpreterTakesItsCommandAlongAndComesBack();
  void restartWhileACommandRuns();
  void whatTheConsoleStartedEndsWithTheProgram();
};

void TestConsoleRestart::killedInterpreterTakesItsCommandAlongAndComesBack() {
  AppFixture app;
  long const shell = interpreterId(app);
  QVERIFY(shell > 0);
  app.type(QStringLiteral("yes logline"));
  QVERIFY(app.waitForPane(QStringLiteral("logline\nlogline\n")));
  long const yes = childNamed(shell, "yes");
  QVERIFY(yes > 0);

  ::kill(pid_t(shell), SIGKILL);
  QTRY_COMPARE_WITH_TIMEOUT(consoleState(app), QStringLiteral("Console ended: the interpreter is no longer running"),
                            10000 * testSlowdown());
  // The orphan has gone with its interpreter, and the pane has stopped growing.
  QVERIFY(ends(yes));
  // What the pipes still held is shown first (slowly under the sanitizers): then nothing more.
  QVERIFY(QTest::qWaitFor(
      [&] {
        int const chunks = app.console().chunkCount();
        QTest::qWait(500);
        return app.console().chunkCount() == chunks;
      },
      10000 * testSlowdown()));
  int const chunks = app.console().chunkCount();
  QTest::qWait(500);
  QCOMPARE(app.console().chunkCount(), chunks);
  QVERIFY(!app.main().stopAction->isEnabled());

  // A line typed now is answered: nothing holds the interpreter's input any more.
  app.type(QStringLiteral("echo lost"));
  QVERIFY(QTest::qWaitFor([&] { return !app.boxes.isEmpty(); }, 5000 * testSlowdown()));
  QVERIFY2(app.boxes.first().text.startsWith(QStringLiteral("WriteFile failed with error")),
           qPrintable(app.boxes.first().text));

  app.main().restartAction->trigger();
  QVERIFY(app.waitForPane(QStringLiteral("A new console started: ")));
  QTRY_COMPARE(consoleState(app), QStringLiteral("Ready"));
  QVERIFY(app.main().stopAction->isEnabled());
  long const second = interpreterId(app);
  QVERIFY(second > 0 && second != shell);
  app.type(QStringLiteral("echo back-$((40 + 2))"));
  QVERIFY(app.waitForPane(QStringLiteral("back-42\n")));
  // The pane kept what the first console showed.
  QVERIFY(app.pane().startsWith(QStringLiteral("Serial: 1, ")));
  QVERIFY(app.pane().contains(QStringLiteral("logline\n")));
  QCOMPARE(app.boxes.size(), 1);
}

void TestConsoleRestart::restartWhileACommandRuns() {
  AppFixture app;
  long const shell = interpreterId(app);
  QVERIFY(shell > 0);
  app.type(QStringLiteral("cd /; sleep 1000"));
  long const sleeper = childNamed(shell, "sleep");
  QVERIFY(sleeper > 0);
  app.main().restartAction->trigger();
  // The old interpreter and its command are gone; the new one runs in the program's folder, not
  // where the old one had gone.
  QVERIFY(ends(sleeper));
  QVERIFY(ends(shell));
  QVERIFY(app.waitForPane(QStringLiteral("A new console started: ")));
  app.type(QStringLiteral("pwd"));
  QVERIFY(app.waitForPane(QDir::currentPath() + QStringLiteral("\n")));
  QCOMPARE(app.console().shellLevel(), 1);
  QVERIFY(app.boxes.isEmpty());
}

void TestConsoleRestart::whatTheConsoleStartedEndsWithTheProgram() {
  AppFixture app;
  // A daemon leaves the console's session, as adb's server does; a plain background job stays in it.
  app.type(QStringLiteral("setsid sleep 1001917 & sleep 1002917 & echo started"));
  QVERIFY(app.waitForPane(QStringLiteral("started\n")));
  long const daemon = processRunning({"sleep", "1001917"});
  long const job = processRunning({"sleep", "1002917"});
  QVERIFY(daemon > 0);
  QVERIFY(job > 0);
  app.stopWindows();
  QVERIFY(ends(job));
  QVERIFY(runs(daemon));
  ::kill(pid_t(daemon), SIGKILL);
}

QTEST_MAIN(TestConsoleRestart)
#include "tst_console_restart.moc"
