// A keychain that never answers (a Secret Service waiting for an unlock nobody gives) does not
// hold the program's start: the window is up and the console answers at once. The keychain is
// asked only once the caster password is needed.
#include "testkit/app_fixture.h"

#include "core/console/console.h"
#include "main/application.h"
#include "mainwindow/console_pane.h"
#include "mainwindow/main_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <qt6keychain/keychain.h>

class TestSilentKeychain : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void startIsNotHeldBack();

private:
  QProcess bus_, service_;
};

void TestSilentKeychain::initTestCase() {
  // A session bus of this test's own, with the silent service on it.
  bus_.start(QStringLiteral("dbus-daemon"),
             {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  QVERIFY(bus_.waitForReadyRead(10000));
  QByteArray address = bus_.readLine().trimmed();
  QVERIFY(!address.isEmpty());
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  service_.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ROVANTA_FIXTURES "/keychain/silent_secret_service.py")});
  QVERIFY(service_.waitForReadyRead(10000));
  QCOMPARE(service_.readLine().trimmed(), QByteArray("ready"));
}

void TestSilentKeychain::cleanupTestCase() {
  service_.kill();
  service_.waitForFinished();
  bus_.kill();
  bus_.waitForFinished();
}

void TestSilentKeychain::startIsNotHeldBack() {
  // The keychain is indeed silent: a read of our own gets no answer while the program starts.
  bool answered = false;
  auto *probe = new QKeychain::ReadPasswordJob(QStringLiteral("Rovanta"));
  probe->setKey(QStringLiteral("NTRIP caster password"));
  connect(probe, &QKeychain::Job::finished, this, [&] { answered = true; });
  probe->start();

  QTemporaryDir dir;
  QString previous = QDir::currentPath();
  QDir::setCurrent(dir.path());
  qputenv("COMSPEC", "/bin/sh");
  // Port 0 is no port: the program follows no adb server, not the machine's own.
  qputenv("ANDROID_ADB_SERVER_PORT", "0");
  QElapsedTimer started;
  started.start();
  {
    Application rovanta(dir.filePath(QStringLiteral("rovanta.ini")));
    rovanta.mainWindow().show();
    QVERIFY2(started.elapsed() < 2000 * testSlowdown(), QByteArray::number(started.elapsed()));
    rovanta.console().submit(QStringLiteral("echo up"));
    QTRY_VERIFY_WITH_TIMEOUT(rovanta.mainWindow().pane->wholeText().contains(QStringLiteral("up\n")),
                             5000 * testSlowdown());
    QVERIFY(!answered);
  }
  QDir::setCurrent(previous);
}

QTEST_MAIN(TestSilentKeychain)
#include "tst_silent_keychain.moc"
