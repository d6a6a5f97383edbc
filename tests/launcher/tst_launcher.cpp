// The application launcher: its form, the stored command lines, browsing, and starting programs
// (a fixture program records the arguments and process id it was started with).
#include "testkit/app_fixture.h"

#include "launcher/launcher_dialog.h"
#include "mainwindow/main_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The three widgets of one program row of the launcher.
struct ProgramControls {
  QLineEdit *edit;
  QPushButton *browse;
  QPushButton *exec;
};

// Maps the 1-based row number used by the tests to the 0-based widget arrays. Any index other than
// 1 or 2 falls to row 3.
ProgramControls program(AppFixture &app, int index) {
  switch (index) {
  case 1:
    return {app.launcher().commandEdits[0], app.launcher().browseButtons[0], app.launcher().execButtons[0]};
  case 2:
    return {app.launcher().commandEdits[1], app.launcher().browseButtons[1], app.launcher().execButtons[1]};
  default:
    return {app.launcher().commandEdits[2], app.launcher().browseButtons[2], app.launcher().execButtons[2]};
  }
}

// Wraps text in single quotes for sh, turning each inner quote into '\'' so it reads back
// unchanged: it's becomes 'it'\''s'.
QString shellWord(QString const &text) {
  return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// A command line that starts the recorder with `arguments`, writing into `folder`.
QString recorderLine(QString const &folder, QString const &arguments) {
  // The recorder path and folder are quoted so spaces in them survive. `arguments` is appended as
  // given, so each test controls the quoting the launcher must parse.
  return shellWord(QStringLiteral(ROVANTA_FIXTURES "/launcher/record-args")) + QLatin1Char(' ') + shellWord(folder) +
         QLatin1Char(' ') + arguments;
}

// What the recorder wrote, one entry per start: its pid, then its arguments.
QList<QStringList> records(QString const &folder) {
  // Each *.args file yields one entry, taken in file-name order. Split on newlines with empty
  // parts skipped, an empty argument would not show up.
  QList<QStringList> found;
  QDir dir(folder);
  for (QString const &name : dir.entryList({QStringLiteral("*.args")}, QDir::Files, QDir::Name)) {
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::ReadOnly))
      found << QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  return found;
}

} // namespace

class TestLauncher : public QObject {
  Q_OBJECT

private slots:
  void formAsDesigned();
  void choosersListThisSystemsPrograms_data();
  void choosersListThisSystemsPrograms();
  void lineWithBreakIsRefused();
  void storedCommandLinesRoundTrip();
  void execPassesItsOwnLine_data();
  void execPassesItsOwnLine();
  void twoStartsAreTwoProcesses();
  void unusableLineShowsNothing_data();
  void unusableLineShowsNothing();
  void browseReplacesWholeLine_data();
  void browseReplacesWholeLine();
  void okHidesAndKeepsLines();
};

void TestLauncher::formAsDesigned() {
  AppFixture app;
  LauncherDialog *d = &app.launcher();
  QCOMPARE(d->windowTitle(), QStringLiteral("Application Dialog"));
  // Laid out by its layout, not at a fixed size: it may grow (tst_dialog_layouts checks the fit).
  QVERIFY(d->layout());
  // A maximum width above the minimum hint shows the dialog is not locked to one size.
  QVERIFY(d->maximumSize().width() > d->minimumSizeHint().width());
  QVERIFY(d->okButton->isDefault());
  QVERIFY(d->cancelButton->isHidden());
  QCOMPARE(d->okButton->text(), QStringLiteral("OK"));
  for (int i : {1, 2, 3}) {
    QCOMPARE(program(app, i).browse->text(), QStringLiteral("..."));
    QCOMPARE(program(app, i).exec->text(), QStringLiteral("Exec"));
  }
  // Captions are collected by buddy link, row 1 to 3, so both the text and the label-to-edit
  // pairing are checked.
  QStringList captions;
  for (int i : {1, 2, 3})
    for (QLabel *label : d->findChildren<QLabel *>())
      if (label->buddy() == program(app, i).edit)
        captions << label->text();
  QCOMPARE(captions, (QStringList{"Application 1", "Application 2", "Application 3"}));

  QList<QWidget *> expected{d->okButton,        d->cancelButton,     d->commandEdits[0],  d->browseButtons[0],
                            d->execButtons[0],  d->commandEdits[1],  d->browseButtons[1], d->execButtons[1],
                            d->commandEdits[2], d->browseButtons[2], d->execButtons[2]};
  // Walks the focus chain from OK, stepping once past any label. A label followed directly by
  // another label would be kept, so the comparison would then fail.
  QList<QWidget *> chain{d->okButton};
  while (chain.size() < expected.size()) {
    QWidget *next = chain.last()->nextInFocusChain();
    if (!qobject_cast<QLabel *>(next))
      chain << next;
    else
      chain << next->nextInFocusChain();
  }
  QCOMPARE(chain, expected);
}

void TestLauncher::storedCommandLinesRoundTrip() {
  // Windows start later so the ini file exists before they read it.
  AppFixture app({.startWindows = false});
  {
    QFile ini(app.iniFile());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The file uses CRLF line ends and has no app2 key, so row 2 must read back empty.
    ini.write("[Application]\r\napp1=C:\\Tools\\srctblbrows.exe -port 2101\r\napp3=/usr/bin/gpsd -N\r\n");
  }
  app.startWindows();
  app.launcher().show();
  QCOMPARE(app.launcher().commandEdits[0]->text(), QStringLiteral("C:\\Tools\\srctblbrows.exe -port 2101"));
  QCOMPARE(app.launcher().commandEdits[1]->text(), QString());
  QCOMPARE(app.launcher().commandEdits[2]->text(), QStringLiteral("/usr/bin/gpsd -N"));

  // Edited and confirmed with OK: closing the main window stores what the edits hold.
  app.launcher().commandEdits[1]->setText(QStringLiteral("'/opt/my tools/rtk view' --port \"COM 3\""));
  app.launcher().commandEdits[2]->clear();
  app.launcher().okButton->click();
  // The lines are stored when the main window closes. Restarting the windows then proves they come
  // back from the file.
  QVERIFY(app.main().close());
  app.stopWindows();
  app.startWindows();
  app.launcher().show();
  QCOMPARE(app.launcher().commandEdits[0]->text(), QStringLiteral("C:\\Tools\\srctblbrows.exe -port 2101"));
  QCOMPARE(app.launcher().commandEdits[1]->text(), QStringLiteral("'/opt/my tools/rtk view' --port \"COM 3\""));
  QCOMPARE(app.launcher().commandEdits[2]->text(), QString());
}

void TestLauncher::execPassesItsOwnLine_data() {
  QTest::addColumn<int>("index");
  QTest::newRow("Application 1") << 1;
  QTest::newRow("Application 2") << 2;
  QTest::newRow("Application 3") << 3;
}

void TestLauncher::execPassesItsOwnLine() {
  QFETCH(int, index);
  AppFixture app;
  QString folder = app.path(QStringLiteral("records"));
  QVERIFY(QDir().mkpath(folder));
  // All three rows get distinct program-N lines, so the recorded name shows which row's line Exec
  // used.
  for (int i : {1, 2, 3})
    program(app, i).edit->setText(
        recorderLine(folder, QStringLiteral("program-%1 'two words' \"double quoted\" back\\ slash").arg(i)));
  QTest::mouseClick(program(app, index).exec, Qt::LeftButton);
  // Waits up to five seconds, scaled for slow runs, for the first record. The 200 ms after it
  // gives a stray second start time to show.
  QVERIFY(QTest::qWaitFor([&] { return !records(folder).isEmpty(); }, 5000 * testSlowdown()));
  QTest::qWait(200);
  QList<QStringList> started = records(folder);
  QCOMPARE(started.size(), 1);
  // mid(1) drops the pid line. The rest shows that quotes are removed and that a backslash joins
  // "back slash" into one word.
  QCOMPARE(started[0].mid(1),
           (QStringList{QStringLiteral("program-%1").arg(index), "two words", "double quoted", "back slash"}));
  QVERIFY(app.boxes.isEmpty());
}

void TestLauncher::twoStartsAreTwoProcesses() {
  AppFixture app;
  QString folder = app.path(QStringLiteral("records"));
  QVERIFY(QDir().mkpath(folder));
  app.launcher().commandEdits[0]->setText(recorderLine(folder, QStringLiteral("again")));
  QTest::mouseClick(app.launcher().execButtons[0], Qt::LeftButton);
  QTest::mouseClick(app.launcher().execButtons[0], Qt::LeftButton);
  QVERIFY(QTest::qWaitFor([&] { return records(folder).size() == 2; }, 5000 * testSlowdown()));
  QList<QStringList> started = records(folder);
  // Different pids show that two clicks started two separate processes.
  QVERIFY(started[0][0] != started[1][0]);
  QCOMPARE(started[0].mid(1), QStringList{"again"});
  QCOMPARE(started[1].mid(1), QStringList{"again"});
}

void TestLauncher::unusableLineShowsNothing_data() {
  QTest::addColumn<QString>("line");
  QTest::newRow("empty") << QString();
  QTest::newRow("blanks") << QStringLiteral("   ");
  // A line whose program is missing, one naming a folder, and one with an unclosed quote all count
  // as unusable, just like empty or blank lines.
  QTest::newRow("missing program") << QStringLiteral("/nonexistent/program --flag");
  QTest::newRow("not a program") << QStringLiteral(ROVANTA_FIXTURES "/launcher");
  QTest::newRow("unclosed quote") << QStringLiteral("'/usr/bin/env");
}

void TestLauncher::unusableLineShowsNothing() {
  QFETCH(QString, line);
  AppFixture app;
  app.main().launcherAction->trigger();
  app.launcher().commandEdits[0]->setText(line);
  QTest::mouseClick(app.launcher().execButtons[0], Qt::LeftButton);
  // The 100 ms wait gives any delayed message box time to appear before checking there is none.
  QTest::qWait(100);
  QVERIFY(app.boxes.isEmpty());
  QVERIFY(app.launcher().isVisible());
  QCOMPARE(app.launcher().commandEdits[0]->text(), line);
}

void TestLauncher::browseReplacesWholeLine_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("answer"); // empty: the user cancels
  QTest::newRow("Application 1 chosen") << 1 << QStringLiteral("/opt/tools/rtk view");
  QTest::newRow("Application 2 chosen") << 2 << QStringLiteral("/opt/tools/srctblbrows");
  QTest::newRow("Application 3 chosen") << 3 << QStringLiteral("/usr/bin/gpsd");
  QTest::newRow("Application 2 cancelled") << 2 << QString();
}

void TestLauncher::browseReplacesWholeLine() {
  QFETCH(int, index);
  QFETCH(QString, answer);
  AppFixture app;
  // The cancel row queues no answer.
  if (!answer.isEmpty())
    app.fileAnswers.push_back(answer);
  for (int i : {1, 2, 3})
    program(app, i).edit->setText(QStringLiteral("/old/program-%1 --port 2101").arg(i));
  QTest::mouseClick(program(app, index).browse, Qt::LeftButton);
  // Each click makes exactly one file request, with the launcher's filter and "." as the start
  // folder.
  QCOMPARE(app.fileRequests.size(), 1);
  QCOMPARE(app.fileRequests[0].filter, QStringLiteral("program (exe,bat)|*.exe;*.bat|all (*.*)|*.*"));
  QCOMPARE(app.fileRequests[0].directory, QStringLiteral("."));
  for (int i : {1, 2, 3}) {
    QString old = QStringLiteral("/old/program-%1 --port 2101").arg(i);
    // Only the chosen row changes, and its whole line, arguments included, becomes the chosen
    // path. After a cancel every row keeps its old line.
    QCOMPARE(program(app, i).edit->text(), i == index && !answer.isEmpty() ? answer : old);
  }
}

void TestLauncher::okHidesAndKeepsLines() {
  AppFixture app;
  app.main().launcherAction->trigger();
  QVERIFY(app.launcher().isVisible());
  // Modeless: the main window stays usable while the launcher is open.
  QVERIFY(!app.launcher().isModal());
  app.launcher().commandEdits[2]->setText(QStringLiteral("/usr/bin/gpsd -N"));
  QTest::mouseClick(app.launcher().okButton, Qt::LeftButton);
  QVERIFY(!app.launcher().isVisible());
  app.main().launcherAction->trigger();
  QVERIFY(app.launcher().isVisible());
  // OK only hides the dialog, so the edited text is still there when it is shown again.
  QCOMPARE(app.launcher().commandEdits[2]->text(), QStringLiteral("/usr/bin/gpsd -N"));
}

void TestLauncher::choosersListThisSystemsPrograms_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<bool>("programs");
  QTest::addColumn<QString>("shown");
  // Here programs need no dot in their name: the program filter lists executable files (the
  // chooser adds the permission check), and "all" matches every file.
  QTest::newRow("launcher") << "program (exe,bat)|*.exe;*.bat|all (*.*)|*.*" << true
                            << "program (exe,bat) (*);;all (*.*) (*)";
  QTest::newRow("images keep their patterns")
      << "bin;ubi|*.img;*.ubi|all|*.*" << false << "bin;ubi (*.img *.ubi);;all (*)";
}

void TestLauncher::choosersListThisSystemsPrograms() {
  QFETCH(QString, filter);
  QFETCH(bool, programs);
  QFETCH(QString, shown);
  // Converts pipe-separated caption and pattern pairs into Qt's ";;" filter form. With programs
  // true, every pattern becomes "*".
  QCOMPARE(filedialogs::qtFilter(filter, programs), shown);
}

// A line holding a line break would start two programs' worth of words: refused with a message.
void TestLauncher::lineWithBreakIsRefused() {
  AppFixture app;
  app.launcher().show();
  // Each half of the line would create a file if it were run.
  app.launcher().commandEdits[0]->setText(QStringLiteral("touch started\ntouch second"));
  app.launcher().execButtons[0]->click();
  QCOMPARE(app.boxes.size(), 1);
  QVERIFY(app.boxes[0].text.contains(QStringLiteral("line break")));
  // After the message, a 300 ms wait gives any started process time to run. No "started" file
  // shows that the line was never executed.
  QTest::qWait(300);
  QVERIFY(!QFile::exists(app.path(QStringLiteral("started"))));
}

QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
