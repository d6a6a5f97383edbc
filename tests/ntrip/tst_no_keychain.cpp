// The caster password when the keychain does not take it (no session bus on Linux, Credential
// Manager refusing writes under Wine): the user is told once that it will not be remembered, and it
// still never reaches the settings file.
#include "testkit/app_fixture.h"

#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_WIN
#include "refused_credentials.h"

#include <memory>
#endif

class TestNoKeychain : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void passwordIsNotRememberedAndNotWritten();

#ifdef Q_OS_WIN
private:
  std::unique_ptr<test::RefusedCredentials> refused_;
#endif
};

void TestNoKeychain::initTestCase() {
#ifdef Q_OS_WIN
  if (!test::underWine())
    QSKIP("Only Wine's Credential Manager can be made to refuse from a test.");
  refused_ = std::make_unique<test::RefusedCredentials>();
  QVERIFY(refused_->active());
#else
  // A bus that is not there, and no display to start one from.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/rovanta-test-bus");
  qunsetenv("DISPLAY");
#endif
}

void TestNoKeychain::cleanupTestCase() {
#ifdef Q_OS_WIN
  refused_.reset();
#endif
}

void TestNoKeychain::passwordIsNotRememberedAndNotWritten() {
  AppFixture app({.startWindows = false});
  {
    QFile file(app.iniFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[ntrip]\npath=u:s3cret@h.example:2101/M:S\n");
  }
  app.startWindows();
  QCOMPARE(app.settings().ntrip.casterPath, std::string("u:s3cret@h.example:2101/M:S"));
  QCOMPARE(app.boxes.size(), 0);

  // Two closes in one run, the first kept open by a failed save: one notice about the password.
  QString blocker = QFileInfo(app.iniFile()).fileName() + QStringLiteral(".new");
  QDir folder = QFileInfo(app.iniFile()).dir();
  QVERIFY(folder.mkdir(blocker));
  app.answers = {messages::Answer::Ok, messages::Answer::No};
  QSignalSpy closed(&app.main(), &MainWindow::closed);
  app.main().close();
  QCOMPARE(closed.size(), 0);
  QVERIFY(folder.rmdir(blocker));
  app.main().close();
  QCOMPARE(closed.size(), 1);

  QCOMPARE(app.boxes.size(), 2);
  QCOMPARE(app.boxes[0].icon, messages::Icon::Information);
  QVERIFY2(app.boxes[0].text.contains(QStringLiteral("will not be remembered")), qPrintable(app.boxes[0].text));
  QCOMPARE(app.boxes[1].buttons, messages::Buttons::YesNo);

  QFile saved(app.iniFile());
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QByteArray text = saved.readAll();
  QVERIFY2(text.contains("\npath=u:@h.example:2101/M:S\n"), text.constData());
  QVERIFY(!text.contains("s3cret"));

  // The next run has no password to offer, and says nothing about it until one is to be kept.
  app.stopWindows();
  app.boxes.clear();
  app.startWindows();
  QCOMPARE(app.settings().ntrip.casterPath, std::string("u:@h.example:2101/M:S"));
  QCOMPARE(app.boxes.size(), 0);
}

QTEST_MAIN(TestNoKeychain)
#include "tst_no_keychain.moc"
