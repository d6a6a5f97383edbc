// The main window with a live hidden console: start-up, output chunks, shutdown, dump.
#include "testkit/app_fixture.h"

#include "core/console/console.h"
#include "flash/flash_dialog.h"
#include "launcher/launcher_dialog.h"
#include "mainwindow/console_pane.h"
#include "mainwindow/find_bar.h"
#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

class TestConsole : public QObject {
  Q_OBJECT

private slots:
  void captionCarriesBuildMoment();
  void menuStartsAsDesigned();
  void dialogsAreMadeWhenFirstOpened();
  void echoShowsUnderNumberedHeader();
  void outputComesBeforeErrorInOnePass();
  void idleConsoleShowsNothing();
  void missingInterpreterLeavesWindowUsable();
  void exitAtOutermostLevelEndsWithoutSaving();
  void closingEndsTheInterpreter_data();
  void closingEndsTheInterpreter();
  void writeToEndedInterpreterShowsOneBoxPerCommand();
  void longLineIsWrittenWhole();
  void zeroByteDoesNotHideTheRest();
  void characterSplitBetweenChunksShowsWhole();
  void byteOrderMarkIsText();
  void dumpSavesThePaneWhole();
  void dumpFailureIsReported();
  void dumpKeepsTheOldFileWhole_data();
  void dumpKeepsTheOldFileWhole();
  void contextMenuOffersDumpFirst();
  void findFromTheWindow();
};

void TestConsole::captionCarriesBuildMoment() {
  AppFixture app;
  static QRegularExpression const form(
      QStringLiteral("^Rovanta V00R01C03preview@(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123]\\d \\d{4} "
                     "[0-2]\\d:[0-5]\\d:[0-5]\\d$"));
  // The date and time part has the layout of the standard __DATE__ and __TIME__ macros: a
  // three-letter month, a day padded with a space, the year, then hh:mm:ss.
  QVERIFY2(form.match(app.main().windowTitle()).hasMatch(), qPrintable(app.main().windowTitle()));
}

void TestConsole::menuStartsAsDesigned() {
  AppFixture app;
  QStringList menus;
  for (QAction *menu : app.main().menuBar()->actions())
    menus << menu->text();
  QCOMPARE(menus, (QStringList{"&Device", "&Firmware", "&Ntrip", "&Application", "&View", "&Console"}));

  QStringList device;
  for (QAction *item : app.main().menuBar()->actions().first()->menu()->actions())
    device << (item->isSeparator() ? QStringLiteral("-") : item->text() + (item->isEnabled() ? "" : " (off)"));
  QCOMPARE(device, (QStringList{"Connect",
                                "Disconnect (off)",
                                "Receiver",
                                "GNSS",
                                "-",
                                "logcat (off)",
                                "processes (off)",
                                "ifconfig (off)",
                                "-",
                                "Update app (off)",
                                "-",
                                "Stop startup (off)",
                                "-",
                                "Run gnsstest (off)",
                                "Run ntripclient (off)",
                                "Run ntripserver (off)",
                                "-",
                                "Update QAapp (off)",
                                "Run QAapp (off)",
                                "Delete QAapp (off)",
                                "-",
                                "Exit"}));
  QCOMPARE(app.main().flashAction->text(), QStringLiteral("Select"));
  QCOMPARE(app.main().roverAction->text(), QStringLiteral("Rover"));
  QCOMPARE(app.main().baseAction->text(), QStringLiteral("Base"));
  QCOMPARE(app.main().launcherAction->text(), QStringLiteral("Navigate"));
  QCOMPARE(app.main().statusText(), QStringLiteral("Disconnect"));
  QCOMPARE(app.console().shellLevel(), 1);
  QVERIFY(app.console().isRunning());
  // The run button starts hidden but enabled.
  QVERIFY(!app.main().runButton->isVisible() && app.main().runButton->isEnabled());
}

// The dialogs are made when first opened, not with the main window, and then kept: opening one
// again shows the same dialog. Each is a child of the main window and reads this run's settings.
void TestConsole::dialogsAreMadeWhenFirstOpened() {
  AppFixture app;
  // The fixture's ini file is the settings file this run reads.
  QCOMPARE(app.application().settings().path(), app.iniFile());
  QVERIFY(app.main().findChildren<NtripOptionsDialog *>().isEmpty());
  QVERIFY(app.main().findChildren<FlashDialog *>().isEmpty());
  QVERIFY(app.main().findChildren<LauncherDialog *>().isEmpty());
  app.main().launcherAction->trigger();
  QList<LauncherDialog *> launchers = app.main().findChildren<LauncherDialog *>();
  QCOMPARE(launchers.size(), 1);
  QVERIFY(launchers.first()->isVisible());
  launchers.first()->close();
  app.main().launcherAction->trigger();
  // Reopening gives the same object list, so the launcher dialog was kept, not made again, and
  // opening it made neither of the other two dialogs.
  QCOMPARE(app.main().findChildren<LauncherDialog *>(), launchers);
  QVERIFY(launchers.first()->isVisible());
  QVERIFY(app.main().findChildren<NtripOptionsDialog *>().isEmpty());
  QVERIFY(app.main().findChildren<FlashDialog *>().isEmpty());
}

void TestConsole::echoShowsUnderNumberedHeader() {
  AppFixture app;
  app.type(QStringLiteral("echo hello"));
  QVERIFY(app.waitForPane(QStringLiteral("hello\n")));
  // The elapsed time fills five places before the point, padded with spaces on the left, as in "
  // 0.013"; each entry ends with an empty line.
  static QRegularExpression const header(QStringLiteral("^Serial: 1, time elapse:[ \\d]{4}\\d\\.\\d{3}\nhello\n\n$"));
  QVERIFY2(header.match(app.pane()).hasMatch(), qPrintable(app.pane()));
  QCOMPARE(app.console().chunkCount(), 1);

  // Three pieces of output are three entries with consecutive numbers.
  app.type(QStringLiteral("echo a; sleep 0.2; echo b; sleep 0.2; echo c"));
  QVERIFY(app.waitForPane(QStringLiteral("c\n")));
  QVERIFY(app.pane().contains(QStringLiteral("Serial: 2,")) && app.pane().contains(QStringLiteral("Serial: 4,")));
  QCOMPARE(app.console().chunkCount(), 4);
}

void TestConsole::outputComesBeforeErrorInOnePass() {
  AppFixture app;
  // Both pipes are filled before the reader's next pass: two entries, output first. Now and then a
  // pass falls between the shell's two writes, which shows them in the order written; a few tries
  // find one where the pass takes both.
  bool inOnePass = false;
  for (int attempt = 1; attempt <= 3 && !inOnePass; ++attempt) {
    // Standard error is written before standard output, yet when one pass reads both pipes, the
    // output entry must come first; the attempt number keeps each try's markers apart from the
    // earlier tries' text.
    app.type(QStringLiteral("echo to-error-%1 >&2; echo to-output-%1; sleep 0.3; echo done-%1").arg(attempt));
    QVERIFY(app.waitForPane(QStringLiteral("done-%1\n").arg(attempt)));
    inOnePass = app.pane().contains(QRegularExpression(
        QStringLiteral("Serial: \\d+,[^\n]*\nto-output-%1\n\nSerial: \\d+,[^\n]*\nto-error-%1\n").arg(attempt)));
  }
  QVERIFY2(inOnePass, qPrintable(app.pane()));
}

void TestConsole::idleConsoleShowsNothing() {
  AppFixture app;
  // After 300 ms with nothing typed, no chunk may have been made, not even an empty one.
  QTest::qWait(300);
  QCOMPARE(app.pane(), QString());
  QCOMPARE(app.console().chunkCount(), 0);
}

void TestConsole::missingInterpreterLeavesWindowUsable() {
  // An interpreter that cannot start: typing and Connect must neither fill the pane nor raise a
  // message box.
  AppFixture app({QStringLiteral("/nonexistent/interpreter"), true});
  QVERIFY(!app.console().isRunning());
  app.type(QStringLiteral("echo hello"));
  app.type(QStringLiteral("echo again"));
  app.main().connectAction->trigger();
  QTest::qWait(100);
  QCOMPARE(app.pane(), QString());
  QCOMPARE(app.boxes.size(), 0);
  // One message says why, in the status bar.
  QStringList shown;
  // isVisibleTo drops status bar labels that exist but are hidden.
  for (QLabel *label : app.main().statusBar()->findChildren<QLabel *>())
    if (label->isVisibleTo(&app.main()))
      shown << label->text();
  QVERIFY2(shown.join(' ').contains(QStringLiteral("/nonexistent/interpreter")), qPrintable(shown.join(' ')));
}

void TestConsole::exitAtOutermostLevelEndsWithoutSaving() {
  AppFixture app;
  // A settings file edited by hand: ending through the console's own EXIT leaves it as it is.
  QByteArray const kept = "; edited by hand\r\n[ntrip]\r\npath= x \r\n";
  QFile ini(app.iniFile());
  QVERIFY(ini.open(QIODevice::WriteOnly));
  ini.write(kept);
  ini.close();
  QSignalSpy closed(&app.main(), &MainWindow::closed);
  // The application's real event loop, as main() runs it.
  QTimer::singleShot(0, &app.main(), [&] { app.type(QStringLiteral("exit")); });
  // Should EXIT not end it, the window is closed, which the checks below catch.
  QTimer::singleShot(10000 * testSlowdown(), &app.main(), [&] { app.main().close(); });
  QCOMPARE(app.application().run(), 0);
  // Ending by EXIT does not go through the window's closed signal; run() returns 0 and the
  // hand-edited file keeps every byte, CR LF endings included.
  QCOMPARE(closed.size(), 0);
  app.stopWindows();
  QVERIFY(ini.open(QIODevice::ReadOnly));
  QCOMPARE(ini.readAll(), kept);
}

void TestConsole::closingEndsTheInterpreter_data() {
  QTest::addColumn<bool>("byMenu");
  QTest::newRow("close box") << false;
  QTest::newRow("Exit") << true;
}

void TestConsole::closingEndsTheInterpreter() {
  QFETCH(bool, byMenu);
  AppFixture app;
  // The interpreter records its pid, so the test can watch it go once the window is destroyed.
  app.type(QStringLiteral("echo $$ > shell.pid"));
  // The line must have been handled before shell.pid is read.
  QVERIFY(app.sync());
  QFile pidFile(app.path(QStringLiteral("shell.pid")));
  QVERIFY(pidFile.open(QIODevice::ReadOnly));
  // trimmed() drops echo's newline; the /proc path is the Linux process file system.
  QString proc = QStringLiteral("/proc/%1").arg(QString::fromLatin1(pidFile.readAll().trimmed()));
  QVERIFY(QFile::exists(proc));
  QSignalSpy closed(&app.main(), &MainWindow::closed);
  if (byMenu)
    app.main().exitAction->trigger();
  else
    app.main().close();
  // The close box and the Exit item both emit closed exactly once.
  QCOMPARE(closed.size(), 1);
  app.stopWindows();
  // Gone, or a zombie waiting for its parent's reaper.
  QVERIFY(QTest::qWaitFor(
      [&] {
        QFile status(proc + QStringLiteral("/status"));
        // A status file that can no longer be opened means the process is gone; a "State:\tZ" line
        // means it ended and is waiting to be reaped.
        return !status.open(QIODevice::ReadOnly) || status.readAll().contains("State:\tZ");
      },
      5000 * testSlowdown()));
}

void TestConsole::writeToEndedInterpreterShowsOneBoxPerCommand() {
  AppFixture app;
  // The interpreter ends without the console's own EXIT.
  app.type(QStringLiteral("exec true"));
  QTest::qWait(300);
  app.type(QStringLiteral("echo one"));
  app.type(QStringLiteral("echo two"));
  QVERIFY(QTest::qWaitFor([&] { return app.boxes.size() >= 2; }, 5000 * testSlowdown()));
  // After two boxes, a further wait catches any third box before the count is checked.
  QTest::qWait(200);
  QCOMPARE(app.boxes.size(), 2);
  // Each failed write gives an Error box whose text starts with "WriteFile failed with error ",
  // and the failed line's text does not reach the pane.
  for (messages::Box const &box : app.boxes) {
    QCOMPARE(box.caption, QStringLiteral("Error"));
    QVERIFY2(box.text.startsWith(QStringLiteral("WriteFile failed with error ")), qPrintable(box.text));
  }
  QVERIFY(!app.pane().contains(QStringLiteral("one")));
}

void TestConsole::longLineIsWrittenWhole() {
  AppFixture app;
  QByteArray word(5000, 'x');
  app.send("echo " + word + " | wc -c");
  // echo adds a newline, so wc -c counts 5000 + 1 = 5001.
  QVERIFY(app.waitForPane(QStringLiteral("5001\n")));
  // The history item is the whole line: "echo " is 5, the word 5000, " | wc -c" 8, which makes
  // 5013.
  QCOMPARE(app.main().commandBox->itemText(0).size(), 5 + 5000 + 8);
}

void TestConsole::zeroByteDoesNotHideTheRest() {
  AppFixture app;
  app.type(QStringLiteral("printf 'before\\000after device\\n'"));
  QVERIFY(app.waitForPane(QStringLiteral("after device")));
  // The zero byte shows as U+2400, the symbol for null, and the text after it stays on the same
  // line.
  QVERIFY(app.pane().contains(QStringLiteral("before") + QChar(0x2400) + QStringLiteral("after device")));
  // The words after the zero byte count too.
  QCOMPARE(app.main().statusText(), QStringLiteral("Connected"));
}

void TestConsole::characterSplitBetweenChunksShowsWhole() {
  AppFixture app;
  // "é" is C3 A9 in UTF-8; the two bytes arrive in two chunks.
  app.type(QStringLiteral("printf 'caf\\303'; sleep 0.3; printf '\\251!\\n'"));
  QVERIFY(app.waitForPane(QStringLiteral("!\n")));
  // The first entry ends with "caf" alone: the lone C3 is held back instead of being shown, and
  // entry 2 starts with the whole é.
  QVERIFY2(app.pane().contains(QStringLiteral("caf\nSerial: 2,")), qPrintable(app.pane()));
  QVERIFY2(app.pane().contains(QString::fromUtf8("\n\xC3\xA9!\n")), qPrintable(app.pane()));
  // No U+FFFD replacement character appears for either half of the split pair.
  QVERIFY(!app.pane().contains(QChar(0xFFFD)));
}

void TestConsole::byteOrderMarkIsText() {
  AppFixture app;
  // U+FEFF at the start of a chunk is output like any other character.
  app.type(QStringLiteral("printf '\\357\\273\\277marked\\n'"));
  QVERIFY(app.waitForPane(QStringLiteral("marked\n")));
  QVERIFY2(app.pane().contains(QChar(0xFEFF) + QStringLiteral("marked")), qPrintable(app.pane()));
}

void TestConsole::dumpSavesThePaneWhole() {
  AppFixture app;
  app.type(QStringLiteral("printf 'one\\r\\ntwo\\n'"));
  QVERIFY(app.waitForPane(QStringLiteral("two\n")));
  QString existing = app.path(QStringLiteral("existing.log"));
  {
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old content that is longer than the pane's text, to be replaced entirely\n");
  }
  // "screen" has no suffix, so the chooser's default suffix txt makes it screen.txt; the second
  // file is longer than the pane's text, so any old tail left behind would show in the comparison.
  app.fileAnswers = {app.path(QStringLiteral("screen")), existing};
  app.main().dumpAction->trigger();
  app.main().dumpAction->trigger();
  QCOMPARE(app.fileRequests.size(), 2);
  QCOMPARE(app.fileRequests[0].defaultSuffix, QStringLiteral("txt"));
  for (QString const &name : {app.path(QStringLiteral("screen.txt")), existing}) {
    QFile file(name);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
    // The file holds exactly the pane's text in UTF-8, with the CR LF from printf kept.
    QCOMPARE(QString::fromUtf8(file.readAll()), app.pane());
  }
  QCOMPARE(app.boxes.size(), 0);
  // The pane is neither cleared nor changed by a dump; a cancelled chooser writes nothing.
  app.main().dumpAction->trigger();
  QVERIFY(app.pane().contains(QStringLiteral("one\r\ntwo\n")));
}

void TestConsole::dumpFailureIsReported() {
  AppFixture app;
  // The folder does not exist, so opening the file fails; one box names the path.
  app.fileAnswers = {app.path(QStringLiteral("no-such-folder/screen.txt"))};
  app.main().dumpAction->trigger();
  QCOMPARE(app.boxes.size(), 1);
  QVERIFY2(app.boxes[0].text.contains(QStringLiteral("no-such-folder/screen.txt")), qPrintable(app.boxes[0].text));
}

void TestConsole::dumpKeepsTheOldFileWhole_data() {
  QTest::addColumn<QString>("where");
  QTest::addColumn<QString>("reason"); // the system's reason in the box (POSIX)
  QTest::newRow("a full disk") << "full"
                               << "No space left on device.";
  QTest::newRow("a read-only file") << "read-only"
                                    << "Permission denied.";
}

void TestConsole::dumpKeepsTheOldFileWhole() {
  QFETCH(QString, where);
  QFETCH(QString, reason);
  AppFixture app;
  QString const folder = app.path(QStringLiteral("logs"));
  QVERIFY(QDir().mkdir(folder));
  bool mounted = false;
  // The guard unmounts the tmpfs on every way out, including a failed QVERIFY or the skip.
  auto unmount = qScopeGuard([&] {
    if (mounted)
      QProcess::execute(QStringLiteral("umount"), {folder});
  });
  if (where == QLatin1String("full")) {
#ifdef Q_OS_LINUX
    // A file system of 64 KiB, as root may mount in a test.
    mounted =
        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=64k"), QStringLiteral("tmpfs"), folder}) == 0;
#endif
    if (!mounted)
      QSKIP("No small file system to fill: mounting a tmpfs needs root on Linux.");
  }
  QByteArray const old = "the kernel log of yesterday\n";
  QString const target = folder + QStringLiteral("/kernel.log");
  {
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(old);
  }
  if (where == QLatin1String("read-only"))
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  // More text than the small file system holds.
  app.type(QStringLiteral("i=0; while [ $i -lt 2000 ]; do echo line-$i-of-a-long-log-that-fills-the-disk; "
                          "i=$((i+1)); done"));
  QVERIFY(app.waitForPane(QStringLiteral("line-1999-of")));
  app.fileAnswers = {target};
  app.main().dumpAction->trigger();
  QCOMPARE(app.boxes.size(), 1);
  QVERIFY2(app.boxes[0].text.contains(target), qPrintable(app.boxes[0].text));
#ifndef Q_OS_WIN
  // Only off Windows, since the reason strings in the data rows are the POSIX texts.
  QVERIFY2(app.boxes[0].text.contains(reason), qPrintable(app.boxes[0].text));
#endif
  QFile kept(target);
  QVERIFY(kept.open(QIODevice::ReadOnly));
  QCOMPARE(kept.readAll(), old);
  // Besides the old content staying whole, no other file may be left in the folder after the
  // failed dump.
  QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("kernel.log")});
}

void TestConsole::contextMenuOffersDumpFirst() {
  AppFixture app;
  app.type(QStringLiteral("echo listed"));
  QVERIFY(app.waitForPane(QStringLiteral("listed\n")));
  MainWindow &window = app.main();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // A right click on the pane opens the window's menu for it (no text box's cut and paste).
  QPoint at(10, 10);
  // Sent straight to the viewport, where the pane receives its right clicks.
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, window.pane->viewport()->mapToGlobal(at));
  QApplication::sendEvent(window.pane->viewport(), &click);
  // QTRY_VERIFY because the menu may open only after the event loop has run.
  QTRY_VERIFY(window.paneMenu->isVisible());
  window.paneMenu->hide();
  QStringList items;
  for (QAction *action : window.paneMenu->actions())
    items << (action->isSeparator() ? QStringLiteral("-") : action->text());
  QCOMPARE(items, (QStringList{"Dump Screen Output", "-", "Copy", "Select All", "-", "Find...", "-", "Clear", "-",
                               "Follow Output"}));
  // The first item is the window's own dump action itself, not a copy with the same text.
  QCOMPARE(window.paneMenu->actions().first(), window.dumpAction);
  // Find... opens the bar under the pane; Clear empties the pane as CLS does.
  window.pane->findAction()->trigger();
  QVERIFY(window.findBar->isVisible());
  // Clear is looked up by its text, as the pane's menu has no field for it.
  for (QAction *action : window.paneMenu->actions())
    if (action->text() == QStringLiteral("Clear"))
      action->trigger();
  QCOMPARE(app.pane(), QString());
}

void TestConsole::findFromTheWindow() {
  AppFixture app;
  app.type(QStringLiteral("printf 'adb devices\\nList of devices attached\\n'"));
  QVERIFY(app.waitForPane(QStringLiteral("attached\n")));
  MainWindow &window = app.main();
  window.show();
  // Waits for an active window, not only an exposed one, since the key clicks below go to the
  // focused widget.
  QVERIFY(QTest::qWaitForWindowActive(&window));
  window.commandBox->setFocus();
  // Ctrl+F from the command line, where the focus usually is.
  QTest::keyClick(window.commandBox, Qt::Key_F, Qt::ControlModifier);
  QVERIFY(window.findBar->isVisible());
  QTest::keyClicks(window.findBar->edit(), QStringLiteral("devices"));
  // "devices" occurs twice, in "adb devices" and in "List of devices attached"; typing selects the
  // first, and Return moves on to the second.
  QCOMPARE(window.findBar->status(), QStringLiteral("1 of 2"));
  QTest::keyClick(window.findBar->edit(), Qt::Key_Return);
  QCOMPARE(window.findBar->status(), QStringLiteral("2 of 2"));
  QCOMPARE(window.pane->selectedText(), QStringLiteral("devices"));
  QTest::keyClick(window.findBar->edit(), Qt::Key_Escape);
  QVERIFY(!window.findBar->isVisible());
}

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
