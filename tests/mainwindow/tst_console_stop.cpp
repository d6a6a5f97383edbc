// Stopping the command that runs in the console, and the status bar's word on what runs: the real
// main window with /bin/sh behind it.
#include "testkit/app_fixture.h"

#include "core/console/console.h"
#include "mainwindow/console_pane.h"
#include "mainwindow/console_status.h"
#include "mainwindow/find_bar.h"
#include "mainwindow/main_window.h"
#include "platform/process_table.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

enum class Trigger { Menu, CtrlBreak, CtrlCInCommandLine };

// Sends one stop request as a person would. Only Menu goes through the action directly; the two
// key paths go through key handling, so they also test that the keys are bound.
void triggerStop(AppFixture &app, Trigger trigger) {
  switch (trigger) {
  case Trigger::Menu:
    app.main().stopAction->trigger();
    break;
  case Trigger::CtrlBreak:
    // A window shortcut: it reaches the active window only.
    app.main().show();
    app.main().activateWindow();
    // If the window does not become active, only a warning is printed and the key is still sent. A
    // failure then shows up in the caller as the missing Stopped notice, not here.
    if (!QTest::qWaitForWindowActive(&app.main()))
      qWarning("the main window did not become active");
    QTest::keyClick(app.main().pane, Qt::Key_Pause, Qt::ControlModifier);
    break;
  case Trigger::CtrlCInCommandLine:
    // With nothing selected in the line, Ctrl+C is expected to stop the command;
    // ctrlCWithASelectionCopies covers the case where text is selected.
    app.main().commandBox->setFocus();
    QTest::keyClick(app.main().commandBox->lineEdit(), Qt::Key_C, Qt::ControlModifier);
    break;
  }
}

// The interpreter's process id, as it reports it itself.
QString interpreterId(AppFixture &app) {
  // The fixed "-end" marker lets waitForPane know the answer has come. An empty string is returned
  // when it does not come in time.
  app.type(QStringLiteral("echo pid-$$-end"));
  if (!app.waitForPane(QStringLiteral("-end\n")))
    return {};
  // match() takes the first pid-…-end in the whole pane; for example, a pane holding
  // "pid-4242-end\n" gives "4242".
  static QRegularExpression const id(QStringLiteral("pid-(\\d+)-end\n"));
  return id.match(app.pane()).captured(1);
}

// The status bar's word on the console, as the person sees it.
QString consoleState(AppFixture &app) { return app.main().consoleState->text(); }

// Waits until a command runs, and a little longer, as a person would before typing the next line:
// process start times are cut to a clock tick, so a line typed at once could pass for the one that
// started the command.
bool waitForRunning(AppFixture &app) {
  // Polls the console's activity for up to 10 s, scaled by testSlowdown for slow builds.
  bool running =
      QTest::qWaitFor([&] { return app.console().activity().state == console::Console::Activity::State::Running; },
                      10000 * testSlowdown());
  // This extra wait runs whether or not Running was seen. kClockSlack's count() is passed to qWait
  // as milliseconds, five times over, so the next typed line is sent well past the slack that
  // SentLines allows between a start and its line.
  QTest::qWait(5 * int(console::SentLines::kClockSlack.count()));
  return running;
}

// Stops what runs and waits until the interpreter waits for input again.
bool stopAndWait(AppFixture &app) {
  // Goes through the action, the same path the menu item takes.
  app.main().stopAction->trigger();
  return QTest::qWaitFor(
      [&] {
        // Both must hold: the stop is over and the interpreter is Ready. Only then does the next
        // step start from an idle console.
        return !app.console().isStopping() &&
               app.console().activity().state == console::Console::Activity::State::Ready;
      },
      10000 * testSlowdown());
}

} // namespace

class TestConsoleStop : public QObject {
  Q_OBJECT

private slots:
  void consoleMenuHoldsStopFindClearDumpAndRestart();
  void stopEndsTheCommandAndKeepsTheInterpreter_data();
  void stopEndsTheCommandAndKeepsTheInterpreter();
  void nothingRunningSaysSo();
  void ctrlCWithASelectionCopies();
  void stopEndsANestedShellSession_data();
  void stopEndsANestedShellSession();
  void floodEndsAndLaterLinesFollowInOrder();
  void statusShowsWhatRunsAndForHowLong();
  void statusRestsWhileMinimised();
  void interpreterKilledFromOutsideEndsTheConsole();
  void lineThatStartedAProcess_data();
  void lineThatStartedAProcess();
  void processThatStandsForTheCommand_data();
  void processThatStandsForTheCommand();
  void runningText_data();
  void runningText();
};

void TestConsoleStop::consoleMenuHoldsStopFindClearDumpAndRestart() {
  AppFixture app;
  // The Console menu is taken to be the last menu in the bar; the next check confirms its title.
  QMenu *console = app.main().menuBar()->actions().last()->menu();
  QCOMPARE(app.main().menuBar()->actions().last()->text(), QStringLiteral("&Console"));
  QStringList items;
  // Disabled items get " (off)" and the separator has empty text. The expected list therefore
  // fixes the separator's place and says every item, Stop command included, is enabled while
  // nothing runs.
  for (QAction *item : console->actions())
    items << item->text() + (item->isEnabled() ? "" : " (off)");
  QCOMPARE(items, (QStringList{"Stop command", "Find...", "Clear", "Dump Screen Output", "", "Restart console"}));
  // The same key that the CtrlBreak trigger presses.
  QCOMPARE(app.main().stopAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Pause));
  // The pane's context menu keeps its item: the same action.
  QVERIFY(app.main().paneMenu->actions().contains(app.main().dumpAction));
  QVERIFY(console->actions().contains(app.main().dumpAction));
  // Find... is the pane's own action: it opens the find bar from the menu bar too.
  app.main().show();
  // The window is shown first because isVisible() is only true when the find bar's window is
  // shown. at(1) is Find..., in the order checked above.
  console->actions().at(1)->trigger();
  QVERIFY(app.main().findBar->isVisible());
}

// Each row pairs a kind of command that a stop has to end with one way of asking: a plain sleep, a
// busy loop in a subshell, a command that ignores SIGINT, and a pipeline of two processes.
void TestConsoleStop::stopEndsTheCommandAndKeepsTheInterpreter_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<int>("trigger");
  QTest::newRow("sleep, from the menu") << "sleep 1000" << int(Trigger::Menu);
  QTest::newRow("busy loop, Ctrl+Break") << "( while :; do :; done )" << int(Trigger::CtrlBreak);
  QTest::newRow("SIGINT ignored, Ctrl+C") << "trap '' INT; sleep 1000" << int(Trigger::CtrlCInCommandLine);
  QTest::newRow("pipeline, from the menu") << "yes | cat > /dev/null" << int(Trigger::Menu);
}

// The interpreter's state from before the command, meaning its process id, its folder and a shell
// variable, must all be found again after the stop. This shows the stop ended only the command.
void TestConsoleStop::stopEndsTheCommandAndKeepsTheInterpreter() {
  QFETCH(QString, command);
  QFETCH(int, trigger);
  AppFixture app;
  QString pid = interpreterId(app);
  QVERIFY(!pid.isEmpty());
  // app.path(QString()) is the fixture's base folder, where the interpreter's relative cd finds
  // "folder".
  QDir(app.path(QString())).mkdir(QStringLiteral("folder"));
  app.type(QStringLiteral("cd folder; MARK=kept"));

  app.type(command);
  QVERIFY(waitForRunning(app));
  triggerStop(app, Trigger(trigger));
  // The notice names the command exactly as typed. The 5000 ms wait is not scaled by testSlowdown.
  QVERIFY(app.waitForPane(QStringLiteral("Stopped: %1\n").arg(command), 5000));
  QCOMPARE(app.console().activity().state, console::Console::Activity::State::Ready);

  // For an interpreter with pid 4242, the expected answer is "after-4242-kept-" followed by the
  // folder's full path.
  app.type(QStringLiteral("echo after-$$-$MARK-$PWD"));
  QVERIFY2(app.waitForPane(QStringLiteral("after-%1-kept-%2\n").arg(pid, app.path(QStringLiteral("folder")))),
           qPrintable(app.pane()));
  // Stopping must not raise any message box.
  QVERIFY(app.boxes.isEmpty());
}

void TestConsoleStop::nothingRunningSaysSo() {
  AppFixture app;
  // The sync before the stop means nothing from start-up is still running; the sync after it shows
  // the interpreter still answers.
  QVERIFY(app.sync());
  app.main().stopAction->trigger();
  QVERIFY(app.waitForPane(QStringLiteral("Nothing is running.\n")));
  QVERIFY(app.sync());
}

void TestConsoleStop::ctrlCWithASelectionCopies() {
  AppFixture app;
  app.type(QStringLiteral("sleep 1000"));
  QVERIFY(waitForRunning(app));
  // A selection in the command line turns Ctrl+C into copy instead of stop.
  QLineEdit *line = app.main().commandBox->lineEdit();
  line->setText(QStringLiteral("some text"));
  line->selectAll();
  app.main().commandBox->setFocus();
  QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("some text"));
  // Three status look intervals give a mistaken stop time to show. The command must still run and
  // no notice may appear.
  QTest::qWait(3 * ConsoleStatus::kLookIntervalMs);
  QVERIFY(!app.console().isStopping());
  QCOMPARE(app.console().activity().state, console::Console::Activity::State::Running);
  QVERIFY(!app.pane().contains(QStringLiteral("Stopped")));
  // Ends the sleep so the fixture finishes with an idle interpreter.
  QVERIFY(stopAndWait(app));
}

void TestConsoleStop::stopEndsANestedShellSession_data() {
  // With shInside false, the console stays at level 2 inside the fixture adb's shell; with true,
  // sh is started inside it for level 3.
  QTest::addColumn<bool>("shInside");
  QTest::newRow("adb shell (level 2)") << false;
  QTest::newRow("sh inside adb shell (level 3)") << true;
}

void TestConsoleStop::stopEndsANestedShellSession() {
  QFETCH(bool, shInside);
  AppFixture app;
  app.setScenario(QStringLiteral("connected"));
  QString pid = interpreterId(app);
  // Each shell reads its input in blocks: a line goes in only once the shell meant to read it runs.
  app.type(QStringLiteral("adbtool/adb shell"));
  QVERIFY(waitForRunning(app));
  // DEVICE_SHELL expands to "yes" only in the device shell and falls back to "pc" at level 1. So
  // "-yes-end" proves the line reached the device shell, and its $$ is that shell's id.
  app.type(QStringLiteral("echo device-$$-${DEVICE_SHELL:-pc}-end"));
  QVERIFY(app.waitForPane(QStringLiteral("-yes-end\n")));
  long device = QRegularExpression(QStringLiteral("device-(\\d+)-yes-end")).match(app.pane()).captured(1).toLong();
  // shellLevel counts the shells the typed lines entered; 1 is the interpreter itself.
  QCOMPARE(app.console().shellLevel(), 2);
  if (shInside) {
    app.type(QStringLiteral("sh"));
    // Checked right after typing, with no wait, so the level follows the typed line rather than a
    // look at the processes.
    QCOMPARE(app.console().shellLevel(), 3);
    // Waits until the device shell has a child, the inner sh, so the stop meets all three levels.
    QTRY_VERIFY_WITH_TIMEOUT(std::ranges::any_of(platform::readProcessTable(),
                                                 [&](platform::ProcessEntry const &e) { return e.parentId == device; }),
                             10000 * testSlowdown());
  }

  app.main().stopAction->trigger();
  // Whichever level the stop began at, the notice names the line that opened level 2 and says
  // where the console now stands.
  QVERIFY2(app.waitForPane(QStringLiteral("Stopped: adbtool/adb shell. The console is back at shell level 1.\n")),
           qPrintable(app.pane()));
  QCOMPARE(app.console().shellLevel(), 1);
  app.type(QStringLiteral("echo back-$$-on-${DEVICE_SHELL:-pc}"));
  // The original interpreter answers again: the same $$ as before, and no DEVICE_SHELL.
  QVERIFY(app.waitForPane(QStringLiteral("back-%1-on-pc\n").arg(pid)));
}

void TestConsoleStop::floodEndsAndLaterLinesFollowInOrder() {
  AppFixture app;
  // yes floods the pane, so the stop has to cut a stream that is still arriving.
  app.type(QStringLiteral("yes"));
  QVERIFY(app.waitForPane(QStringLiteral("y\ny\ny\n")));
  app.main().stopAction->trigger();
  // Typed while the stop runs: they must reach the interpreter, not yes, and in order.
  app.type(QStringLiteral("echo after-1"));
  app.type(QStringLiteral("echo after-2"));
  // Waits up to 20 s, unscaled, because the flood must drain first.
  QVERIFY(app.waitForPane(QStringLiteral("after-2\n"), 20000));

  QString pane = app.pane();
  qsizetype notice = pane.indexOf(QStringLiteral("\nStopped: yes\n"));
  qsizetype first = pane.indexOf(QStringLiteral("\nafter-1\n"));
  qsizetype second = pane.indexOf(QStringLiteral("\nafter-2\n"));
  QVERIFY(notice > 0);
  // notice > 0 also rules out -1 for a missing notice. The order shows both typed lines were
  // answered only after the stop.
  QVERIFY(notice < first && first < second);
  // after-1 printed exactly once: the line ran a single time.
  QCOMPARE(pane.count(QStringLiteral("\nafter-1\n")), 1);
  // No line that is only "y" comes after the notice, so nothing of yes reached the pane after it.
  QVERIFY(!pane.mid(notice).contains(QRegularExpression(QStringLiteral("^y$"), QRegularExpression::MultilineOption)));
}

void TestConsoleStop::statusShowsWhatRunsAndForHowLong() {
  AppFixture app;
  // Ready while idle, and the label is shown.
  QTRY_COMPARE(consoleState(app), QStringLiteral("Ready"));
  QVERIFY(!app.main().consoleState->isHidden());

  app.type(QStringLiteral("sleep 1000"));
  // U+00B7 is the middle dot between the command and the elapsed time, which at first reads 0:0
  // followed by one more digit.
  QTRY_VERIFY_WITH_TIMEOUT(consoleState(app).startsWith(QStringLiteral("Running: sleep 1000 \u00b7 0:0")),
                           10000 * testSlowdown());
  // A seconds digit from 1 to 9 shows the clock moved after the start.
  QTRY_VERIFY_WITH_TIMEOUT(consoleState(app).contains(QRegularExpression(QStringLiteral(" \u00b7 0:0[1-9]$"))),
                           10000 * testSlowdown());
  app.main().stopAction->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(consoleState(app), QStringLiteral("Ready"), 10000 * testSlowdown());

  // Named by the line that started it, not by a line typed into it afterwards.
  app.type(QStringLiteral("yes | cat > /dev/null"));
  QVERIFY(waitForRunning(app));
  app.type(QStringLiteral("echo typed-meanwhile"));
  // commandLine stays the pipeline's line although "echo typed-meanwhile" was typed after it.
  QCOMPARE(app.console().activity().commandLine, QStringLiteral("yes | cat > /dev/null"));
  QVERIFY(stopAndWait(app));
  // The typed line was kept and ran in the interpreter once the pipeline had stopped.
  QVERIFY(app.waitForPane(QStringLiteral("\ntyped-meanwhile\n")));
}

void TestConsoleStop::statusRestsWhileMinimised() {
  AppFixture app;
  QTRY_COMPARE(consoleState(app), QStringLiteral("Ready"));
  app.main().showMinimized();
  app.type(QStringLiteral("sleep 1000"));
  QVERIFY(waitForRunning(app));
  // No look is taken while minimised: the word stays what it was.
  QTest::qWait(3 * ConsoleStatus::kLookIntervalMs);
  QCOMPARE(consoleState(app), QStringLiteral("Ready"));
  app.main().showNormal();
  // Restoring the window brings the looks back.
  QTRY_VERIFY(consoleState(app).startsWith(QStringLiteral("Running: sleep 1000")));
  QVERIFY(stopAndWait(app));
}

void TestConsoleStop::interpreterKilledFromOutsideEndsTheConsole() {
  AppFixture app;
  QString pid = interpreterId(app);
  QVERIFY(!pid.isEmpty());
  app.type(QStringLiteral("sleep 1000"));
  QVERIFY(waitForRunning(app));
  ::kill(pid.toInt(), SIGKILL);
  QTRY_COMPARE_WITH_TIMEOUT(consoleState(app), QStringLiteral("Console ended: the interpreter is no longer running"),
                            10000 * testSlowdown());
  // Stop is disabled once the console has ended.
  QVERIFY(!app.main().stopAction->isEnabled());
  // Not a stop: no notice, and neither Ctrl+C nor Clear writes to the dead pipe.
  triggerStop(app, Trigger::CtrlCInCommandLine);
  app.main().clearAction->trigger();
  // An empty pane after Clear also shows that Ctrl+C added no notice.
  QCOMPARE(app.pane(), QString());
  QTest::qWait(500);
  // The half-second wait gives a late message box or stop state time to show up; neither may.
  QVERIFY(app.boxes.isEmpty());
  QVERIFY(!app.console().isStopping());
  // The sleep it left behind shares its process group.
  ::kill(-pid.toInt(), SIGKILL);
}

// Rows feed SentLines::lineBefore, which picks the line taken to have started a process begun at
// startedAtMs, or "" when no line qualifies.
void TestConsoleStop::lineThatStartedAProcess_data() {
  QTest::addColumn<QList<int>>("sentAtMs"); // lines "line-0", "line-1", ... sent at these moments
  QTest::addColumn<int>("startedAtMs");
  QTest::addColumn<QString>("expected");
  QTest::newRow("nothing sent") << QList<int>{} << 100 << "";
  QTest::newRow("started before any line") << QList<int>{500} << 100 << "";
  QTest::newRow("the last line before the start") << QList<int>{0, 100, 900} << 400 << "line-1";
  // The start at 95 ms comes before line-1 at 100 ms, yet line-1 is chosen. Because start times
  // are cut to a clock tick, a line sent shortly after the recorded start still counts, so the
  // slack is at least 5 ms.
  QTest::newRow("start cut to the clock tick") << QList<int>{0, 100} << 95 << "line-1";
  // line-2 at 300 ms, 198 ms after the start, is outside the slack and counts as typed into the
  // running command.
  QTest::newRow("a line typed later into the command") << QList<int>{0, 100, 300} << 102 << "line-1";
  // When several lines share a send time, the last one added wins.
  QTest::newRow("lines sent together: the last of them") << QList<int>{0, 200, 200, 200} << 205 << "line-3";
}

void TestConsoleStop::lineThatStartedAProcess() {
  QFETCH(QList<int>, sentAtMs);
  QFETCH(int, startedAtMs);
  QFETCH(QString, expected);
  console::SentLines lines;
  // Every time is an offset from one Clock::now() reading, so the rows do not depend on when the
  // test runs.
  auto const origin = console::SentLines::Clock::now();
  for (int i = 0; i < sentAtMs.size(); ++i)
    lines.add(QStringLiteral("line-%1").arg(i), origin + std::chrono::milliseconds(sentAtMs[i]));
  QCOMPARE(lines.lineBefore(origin + std::chrono::milliseconds(startedAtMs)), expected);
}

// Rows feed foregroundProcess, with 100 as the interpreter's id.
void TestConsoleStop::processThatStandsForTheCommand_data() {
  QTest::addColumn<QString>("processes"); // "id/parent/started" entries; the interpreter is 100
  QTest::addColumn<long>("expected");     // 0: none
  QTest::newRow("none") << "" << 0L;
  QTest::newRow("the command itself") << "101/100/5" << 101L;
  // Among the interpreter's direct children, the one started latest (9 against 5) stands for the
  // command.
  QTest::newRow("foreground after a background job") << "101/100/5 102/100/9" << 102L;
  // 102 is a grandchild, so 101 stays the answer.
  QTest::newRow("a child's own children do not count") << "101/100/5 102/101/9" << 101L;
  // With no child of 100, the oldest entry is taken: 104 started at 6, before 105 at 7 and 106 at
  // 8.
  QTest::newRow("only left behind: the oldest") << "105/1/7 106/105/8 104/1/6" << 104L;
}

void TestConsoleStop::processThatStandsForTheCommand() {
  QFETCH(QString, processes);
  QFETCH(long, expected);
  std::vector<platform::ProcessEntry> entries;
  for (QString const &item : processes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    QStringList f = item.split(QLatin1Char('/'));
    // Each entry gets the row's id, parent and start value, with 0 in the third place. Every name
    // is "p", so only ids, parents and start values decide the choice.
    entries.push_back({f[0].toLong(), f[1].toLong(), 0, f[2].toULongLong(), "p"});
  }
  platform::ProcessEntry const *shown = console::foregroundProcess(entries, 100);
  // A null result compares as 0.
  QCOMPARE(shown ? shown->id : 0L, expected);
}

// Elapsed time reads m:ss under an hour and h:mm:ss from an hour on, with seconds cut, not
// rounded: 42999 ms gives 0:42, 754000 ms is 754 s or 12:34, and 3723000 ms is 1:02:03.
void TestConsoleStop::runningText_data() {
  QTest::addColumn<int>("elapsedMs");
  QTest::addColumn<QString>("expected");
  QTest::newRow("just started") << 400 << "Running: adb logcat \u00b7 0:00";
  QTest::newRow("seconds") << 42999 << "Running: adb logcat \u00b7 0:42";
  QTest::newRow("minutes") << 754000 << "Running: adb logcat \u00b7 12:34";
  QTest::newRow("an hour and more") << 3723000 << "Running: adb logcat \u00b7 1:02:03";
}

void TestConsoleStop::runningText() {
  QFETCH(int, elapsedMs);
  QFETCH(QString, expected);
  QCOMPARE(console::runningStatusText(QStringLiteral("adb logcat"), std::chrono::milliseconds(elapsedMs)), expected);
}

QTEST_MAIN(TestConsoleStop)
#include "tst_console_stop.moc"
