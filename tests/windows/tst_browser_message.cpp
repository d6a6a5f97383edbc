// The source-table browser's reply as Windows delivers it: a real WM_COPYDATA message from another
// process (a stand-in browser) to the options dialog's window, on the windows platform plugin.
// Only a browser that the dialog started is listened to, and at most 255 bytes of its reply count.
#include "testkit/app_fixture.h"

#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Opens the rover dialog through the menu and runs `whileOpen` inside its modal loop; the dialog is
// cancelled afterwards.
void openRover(AppFixture &app, std::function<void()> const &whileOpen) {
  QTimer::singleShot(0, &app.ntrip(), [&] {
    whileOpen();
    if (app.ntrip().isVisible())
      app.ntrip().cancelButton->click();
  });
  app.main().roverAction->trigger();
}

QStringList fields(AppFixture &app) {
  NtripOptionsDialog &d = app.ntrip();
  return {d.addressBox->currentText(), d.portEdit->text(), d.mountpointBox->currentText(), d.userEdit->text(),
          d.passwordEdit->text()};
}

QByteArray fileText(QString const &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stand-in's record of the dialog's answers, once it has sent its message.
QByteArray waitForAnswer(AppFixture &app) {
  QString const log = app.path(QStringLiteral("browser-answers.log"));
  if (!QTest::qWaitFor([&] { return fileText(log).endsWith('\n'); }, 30000 * testSlowdown()))
    return "no answer\n";
  return fileText(log);
}

void writeReply(AppFixture &app, QByteArray const &reply) {
  QFile file(app.path(QStringLiteral("browser-reply")));
  if (file.open(QIODevice::WriteOnly))
    file.write(reply);
}

} // namespace

class TestBrowserMessage : public QObject {
  Q_OBJECT

  QByteArray path_;

private slots:
  void initTestCase() {
    // The dialog starts "srctblbrows" by the system's search, which takes PATH.
    path_ = qgetenv("PATH");
    qputenv("PATH", QDir::toNativeSeparators(QStringLiteral(ROVANTA_BROWSER_FOLDER)).toLocal8Bit() + ';' + path_);
  }
  void cleanupTestCase() { qputenv("PATH", path_); }

  void replyFromTheStartedBrowser_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("expected"); // address, port, mountpoint, user, password afterwards
    QTest::newRow("caster path with its zero byte")
        << QByteArray("u:p@h.example:2101/MOUNT:GGA\0", 29) << QStringList{"h.example", "2101", "MOUNT", "u", "oldpw"};
    QTest::newRow("zero byte ends the reply")
        << QByteArray("h:1/M\0junk:9/X", 14) << QStringList{"h", "1", "M", "", "oldpw"};
    QTest::newRow("no zero byte") << QByteArray("h:1/M") << QStringList{"h", "1", "M", "", "oldpw"};
    // 255 bytes count: the mountpoint is cut where the bound falls.
    QTest::newRow("300 bytes") << "h:1/" + QByteArray(296, 'M')
                               << QStringList{"h", "1", QString(251, 'M'), "", "oldpw"};
  }
  void replyFromTheStartedBrowser() {
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, expected);
    AppFixture app;
    app.settings().ntrip.casterPath = "olduser:oldpw@a.example:2101/OLD:oldgga";
    writeReply(app, reply);
    QStringList seen;
    QByteArray answer;
    openRover(app, [&] {
      app.ntrip().browseButton->click();
      answer = waitForAnswer(app);
      seen = fields(app);
    });
    QCOMPARE(answer, QByteArray("taken\n"));
    QCOMPARE(seen, expected);
    QCOMPARE(fileText(app.path(QStringLiteral("browser-calls.log"))), QByteArray("a.example:2101\n"));
  }

  // The same message from a browser that this dialog did not start changes nothing.
  void replyFromAnotherProcessIsIgnored() {
    AppFixture app;
    app.settings().ntrip.casterPath = "olduser:oldpw@a.example:2101/OLD:oldgga";
    writeReply(app, QByteArray("u:p@intruder:1/X:Y\0", 20));
    QStringList before, after;
    QByteArray answer;
    openRover(app, [&] {
      before = fields(app);
      QVERIFY(QProcess::startDetached(QStringLiteral(ROVANTA_BROWSER_FOLDER "/srctblbrows.exe"),
                                      {QStringLiteral("intruder:1")}, app.path(QString())));
      answer = waitForAnswer(app);
      after = fields(app);
    });
    QCOMPARE(answer, QByteArray("refused\n"));
    QCOMPARE(after, before);
  }
};

QTEST_MAIN(TestBrowserMessage)
#include "tst_browser_message.moc"
