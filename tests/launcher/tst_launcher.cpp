// The application launcher: its form, the stored command lines, browsing, and starting programs
// (a fixture program records the arguments and process id it was started with).
#include "testkit/app_fixture.h"

#include "launcher/navappdlg.h"
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct ProgramControls {
  QLineEdit *edit;
  QPushButton *browse;
  QPushButton *exec;
};

ProgramControls program(int index) {
  switch (index) {
  case 1:
    return {NavAppDialog->LabeledEdit1, NavAppDialog->Button1, NavAppDialog->Button2};
  case 2:
    return {NavAppDialog->LabeledEdit2, NavAppDialog->Button3, NavAppDialog->Button4};
  default:
    return {NavAppDialog->LabeledEdit3, NavAppDialog->Button5, NavAppDialog->Button6};
  }
}

QString shellWord(QString const &text) {
  return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// A command line that starts the recorder with `arguments`, writing into `folder`.
QString recorderLine(QString const &folder, QString const &arguments) {
  return shellWord(QStringLiteral(ROVANTA_FIXTURES "/launcher/record-args")) + QLatin1Char(' ') + shellWord(folder) +
         QLatin1Char(' ') + arguments;
}

// What the recorder wrote, one entry per start: its pid, then its arguments.
QList<QStringList> records(QString const &folder) {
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
  TNavAppDialog *d = NavAppDialog;
  QCOMPARE(d->windowTitle(), QStringLiteral("Application Dialog"));
  QCOMPARE(d->size(), QSize(492, 179));
  QCOMPARE(d->minimumSize(), d->maximumSize());
  QVERIFY(d->OKBtn->isDefault());
  QVERIFY(d->CancelBtn->isHidden());
  QCOMPARE(d->OKBtn->text(), QStringLiteral("OK"));
  for (int i : {1, 2, 3}) {
    QCOMPARE(program(i).browse->text(), QStringLiteral("..."));
    QCOMPARE(program(i).exec->text(), QStringLiteral("Exec"));
  }
  QStringList captions;
  for (int i : {1, 2, 3})
    for (QLabel *label : d->findChildren<QLabel *>())
      if (label->buddy() == program(i).edit)
        captions << label->text();
  QCOMPARE(captions, (QStringList{"Application 1", "Application 2", "Application 3"}));

  QList<QWidget *> expected{d->OKBtn,   d->CancelBtn, d->LabeledEdit1, d->Button1, d->Button2, d->LabeledEdit2,
                            d->Button3, d->Button4,   d->LabeledEdit3, d->Button5, d->Button6};
  QList<QWidget *> chain{d->OKBtn};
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
  AppFixture app({QStringLiteral("/bin/sh"), false});
  {
    QFile ini(app.iniFile());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Application]\r\napp1=C:\\Tools\\srctblbrows.exe -port 2101\r\napp3=/usr/bin/gpsd -N\r\n");
  }
  app.startWindows();
  QCOMPARE(NavAppDialog->LabeledEdit1->text(), QStringLiteral("C:\\Tools\\srctblbrows.exe -port 2101"));
  QCOMPARE(NavAppDialog->LabeledEdit2->text(), QString());
  QCOMPARE(NavAppDialog->LabeledEdit3->text(), QStringLiteral("/usr/bin/gpsd -N"));

  // Edited but never shown: closing the main window stores what the edits hold.
  NavAppDialog->LabeledEdit2->setText(QStringLiteral("'/opt/my tools/rtk view' --port \"COM 3\""));
  NavAppDialog->LabeledEdit3->clear();
  QVERIFY(Form2->close());
  app.stopWindows();
  app.startWindows();
  QCOMPARE(NavAppDialog->LabeledEdit1->text(), QStringLiteral("C:\\Tools\\srctblbrows.exe -port 2101"));
  QCOMPARE(NavAppDialog->LabeledEdit2->text(), QStringLiteral("'/opt/my tools/rtk view' --port \"COM 3\""));
  QCOMPARE(NavAppDialog->LabeledEdit3->text(), QString());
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
  for (int i : {1, 2, 3})
    program(i).edit->setText(
        recorderLine(folder, QStringLiteral("program-%1 'two words' \"double quoted\" back\\ slash").arg(i)));
  QTest::mouseClick(program(index).exec, Qt::LeftButton);
  QVERIFY(QTest::qWaitFor([&] { return !records(folder).isEmpty(); }, 5000 * testSlowdown()));
  QTest::qWait(200);
  QList<QStringList> started = records(folder);
  QCOMPARE(started.size(), 1);
  QCOMPARE(started[0].mid(1),
           (QStringList{QStringLiteral("program-%1").arg(index), "two words", "double quoted", "back slash"}));
  QVERIFY(app.boxes.isEmpty());
}

void TestLauncher::twoStartsAreTwoProcesses() {
  AppFixture app;
  QString folder = app.path(QStringLiteral("records"));
  QVERIFY(QDir().mkpath(folder));
  NavAppDialog->LabeledEdit1->setText(recorderLine(folder, QStringLiteral("again")));
  QTest::mouseClick(NavAppDialog->Button2, Qt::LeftButton);
  QTest::mouseClick(NavAppDialog->Button2, Qt::LeftButton);
  QVERIFY(QTest::qWaitFor([&] { return records(folder).size() == 2; }, 5000 * testSlowdown()));
  QList<QStringList> started = records(folder);
  QVERIFY(started[0][0] != started[1][0]);
  QCOMPARE(started[0].mid(1), QStringList{"again"});
  QCOMPARE(started[1].mid(1), QStringList{"again"});
}

void TestLauncher::unusableLineShowsNothing_data() {
  QTest::addColumn<QString>("line");
  QTest::newRow("empty") << QString();
  QTest::newRow("blanks") << QStringLiteral("   ");
  QTest::newRow("missing program") << QStringLiteral("/nonexistent/program --flag");
  QTest::newRow("not a program") << QStringLiteral(ROVANTA_FIXTURES "/launcher");
  QTest::newRow("unclosed quote") << QStringLiteral("'/usr/bin/env");
}

void TestLauncher::unusableLineShowsNothing() {
  QFETCH(QString, line);
  AppFixture app;
  Form2->Navigate1->trigger();
  NavAppDialog->LabeledEdit1->setText(line);
  QTest::mouseClick(NavAppDialog->Button2, Qt::LeftButton);
  QTest::qWait(100);
  QVERIFY(app.boxes.isEmpty());
  QVERIFY(NavAppDialog->isVisible());
  QCOMPARE(NavAppDialog->LabeledEdit1->text(), line);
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
  if (!answer.isEmpty())
    app.fileAnswers.push_back(answer);
  for (int i : {1, 2, 3})
    program(i).edit->setText(QStringLiteral("/old/program-%1 --port 2101").arg(i));
  QTest::mouseClick(program(index).browse, Qt::LeftButton);
  QCOMPARE(app.fileRequests.size(), 1);
  QCOMPARE(app.fileRequests[0].filter, QStringLiteral("program (exe,bat)|*.exe;*.bat|all (*.*)|*.*"));
  QCOMPARE(app.fileRequests[0].directory, QStringLiteral("."));
  for (int i : {1, 2, 3}) {
    QString old = QStringLiteral("/old/program-%1 --port 2101").arg(i);
    QCOMPARE(program(i).edit->text(), i == index && !answer.isEmpty() ? answer : old);
  }
}

void TestLauncher::okHidesAndKeepsLines() {
  AppFixture app;
  Form2->Navigate1->trigger();
  QVERIFY(NavAppDialog->isVisible());
  QVERIFY(!NavAppDialog->isModal());
  NavAppDialog->LabeledEdit3->setText(QStringLiteral("/usr/bin/gpsd -N"));
  QTest::mouseClick(NavAppDialog->OKBtn, Qt::LeftButton);
  QVERIFY(!NavAppDialog->isVisible());
  Form2->Navigate1->trigger();
  QVERIFY(NavAppDialog->isVisible());
  QCOMPARE(NavAppDialog->LabeledEdit3->text(), QStringLiteral("/usr/bin/gpsd -N"));
}

QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
