// The tracker against a loopback fake adb server (lists that change, refusals, bad bytes, a server
// that dies and comes back, none at all) and once against Debian's real adb server on a port of its own.
#include "core/device/adb_tracker.h"
#include "core/device/receiver_status.h"

#include "testkit/app_fixture.h"
#include "testkit/fake_adb_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A tracker on a port of the test's own, recording what it says, with a copy of the fixture adb
// (which records its calls) as the program that starts a server unless another is given.
class Rig {
public:
  explicit Rig(device::AdbTracker::Timing timing = quick(), QByteArray portVariable = {}, QString adbProgram = {}) {
    previousPort_ = qgetenv("ANDROID_ADB_SERVER_PORT");
    if (portVariable.isEmpty()) {
      if (!server.listen())
        qFatal("no free port for the fake adb server");
      portVariable = QByteArray::number(server.port());
    }
    qputenv("ANDROID_ADB_SERVER_PORT", portVariable);
    QDir(dir_.path()).mkdir(QStringLiteral("adbtool"));
    QFile::copy(QStringLiteral(ROVANTA_FIXTURES "/adbtool/adb"), adb());
    QFile::setPermissions(adb(), QFile::permissions(adb()) | QFileDevice::ExeOwner);
    tracker = std::make_unique<device::AdbTracker>(adbProgram.isEmpty() ? adb() : adbProgram, timing);
    QObject::connect(tracker.get(), &device::AdbTracker::devicesChanged,
                     [this](std::vector<device::adbhost::Device> const &devices) { lists.push_back(devices); });
    QObject::connect(tracker.get(), &device::AdbTracker::trackingChanged,
                     [this](bool tracking, QString const &problem) {
                       if (!tracking)
                         problems.append(problem);
                     });
  }
  ~Rig() {
    tracker.reset();
    if (previousPort_.isNull())
      qunsetenv("ANDROID_ADB_SERVER_PORT");
    else
      qputenv("ANDROID_ADB_SERVER_PORT", previousPort_);
  }

  // Short pauses, so that a test sees several reconnections quickly.
  static device::AdbTracker::Timing quick() { return {50, 400, 1000 * testSlowdown()}; }

  QString adb() const { return dir_.filePath(QStringLiteral("adbtool/adb")); }
  QStringList adbCalls() const {
    QFile file(dir_.filePath(QStringLiteral("adbtool/calls.log")));
    if (!file.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // The serials and states of the tracker's list, "RX1 device, RX2 offline".
  QString shown() const {
    QStringList words;
    for (device::adbhost::Device const &device : tracker->devices())
      words.append(QString::fromStdString(device.serial + " " + device.stateText));
    return words.join(QStringLiteral(", "));
  }
  bool waitForProblem(QString const &start, int ms = 5000) const {
    return QTest::qWaitFor(
        [&] {
          for (QString const &problem : problems)
            if (problem.startsWith(start))
              return true;
          return false;
        },
        ms * testSlowdown());
  }

  FakeAdbServer server;
  std::unique_ptr<device::AdbTracker> tracker;
  std::vector<std::vector<device::adbhost::Device>> lists;
  QStringList problems;

private:
  QTemporaryDir dir_;
  QByteArray previousPort_;
};

int const kWait = 5000;

} // namespace

class TestAdbTracker : public QObject {
  Q_OBJECT

private slots:
  void followsTheList();
  void oldServerGetsTheShortRequest();
  void faultsAreReportedAndTrackingResumes_data();
  void faultsAreReportedAndTrackingResumes();
  void serverDiesAndComesBack();
  void startsAServerWhenNoneRuns();
  void startThatCannotRun();
  void badPortVariable();
  void pausesGrowWhileTheServerMisbehaves();
  void realAdbServerWithoutReceiver();
};

// The fake server starts with no devices, so the first list the tracker shows is empty, and it
// asks with the long form of the tracking request first.
void TestAdbTracker::followsTheList() {
  Rig rig;
  rig.tracker->start();
  QTRY_VERIFY_WITH_TIMEOUT(rig.tracker->isTracking(), kWait * testSlowdown());
  QCOMPARE(rig.shown(), QString());
  QCOMPARE(rig.server.requests, QStringList{"host:track-devices-l"});

  // The padded columns and extra fields are those of a real long listing, and only the serial and
  // state must reach shown().
  rig.server.setDevices("RX123                  unauthorized usb:1-1 transport_id:1\n");
  QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), QStringLiteral("RX123 unauthorized"), kWait * testSlowdown());
  rig.server.setDevices("RX123                  device usb:1-1 product:rx model:GNSS_RX device:rx3 transport_id:1\n");
  QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), QStringLiteral("RX123 device"), kWait * testSlowdown());
  QCOMPARE(rig.tracker->devices().front().model, std::string("GNSS_RX"));
  // The same list again is no change; the next one is.
  rig.server.setDevices("RX123                  device usb:1-1 product:rx model:GNSS_RX device:rx3 transport_id:1\n");
  rig.server.setDevices("RX123 device model:GNSS_RX\nRX456 offline\n");
  QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), QStringLiteral("RX123 device, RX456 offline"), kWait * testSlowdown());
  rig.server.setDevices("");
  QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), QString(), kWait * testSlowdown());
  // Five lists are announced: the empty first one, unauthorized, device, the two-receiver list and
  // the empty one again; the repeated identical list adds none.
  QCOMPARE(rig.lists.size(), std::size_t(5));
  // Every change arrived over the first connection, so following the list never needed a
  // reconnection.
  QCOMPARE(rig.server.connections, 1);
  QCOMPARE(rig.problems, QStringList());
}

void TestAdbTracker::oldServerGetsTheShortRequest() {
  Rig rig;
  // The fake server refuses the long request, so the tracker must fall back to
  // "host:track-devices" on its own, and the fallback is not reported as a problem.
  rig.server.shortListingOnly = true;
  rig.server.setDevices("RX123\tdevice\n");
  rig.tracker->start();
  QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), QStringLiteral("RX123 device"), kWait * testSlowdown());
  QCOMPARE(rig.server.requests, (QStringList{"host:track-devices-l", "host:track-devices"}));
  QCOMPARE(rig.problems, QStringList());
}

void TestAdbTracker::faultsAreReportedAndTrackingResumes_data() {
  QTest::addColumn<bool>("whileTracking"); // the fault comes after a good list, on the same connection
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<bool>("close");
  QTest::addColumn<QString>("problem");
  auto row = [](char const *name, bool whileTracking, QByteArray reply, bool close, QString problem) {
    QTest::newRow(name) << whileTracking << reply << close << problem;
  };
  // Refusals are "FAIL" followed by a length-framed reason built by adbFrame, the same framing the
  // tracker reads for lists.
  QByteArray const refusal = "FAIL" + adbFrame("device list unavailable");
  row("refused", false, refusal, true, "The adb server refused to list the receivers: device list unavailable");
  // Rows marked whileTracking carry no OKAY prefix, because once tracking has started the server
  // sends only framed lists; the others replace the first answer to a request.
  row("length not hex", false, "OKAYzzzz", false, "The adb server sent a length that is not four hex digits: \"zzzz\"");
  row("length with 0x", false, "OKAY0x1fRX123 device", false,
      "The adb server sent a length that is not four hex digits: \"0x1f\"");
  row("length not hex while tracking", true, "+01f", false,
      "The adb server sent a length that is not four hex digits: \"+01f\"");
  row("closes mid-frame", false, "OKAY0020RX123", true,
      "The adb server closed the connection in the middle of an answer");
  row("closes mid-frame while tracking", true, "0020RX1", true,
      "The adb server closed the connection in the middle of an answer");
  row("closes mid-length", false, "OKAY00", true, "The adb server closed the connection in the middle of an answer");
  // A length of FFFF with only a few bytes behind it leaves the tracker waiting, so this fault can
  // only be seen through its timeout.
  row("stalls mid-frame", false, "OKAYFFFFRX123 device", false, "The adb server stopped in the middle of an answer");
  row("stalls mid-frame while tracking", true, "00ffRX1", false, "The adb server stopped in the middle of an answer");
  row("line without a state", false, "OKAY" + adbFrame("RX123\n"), false,
      "The adb server sent a line without a state: \"RX123\"");
  row("line without a state while tracking", true, adbFrame("RX123 device\nRX456\n"), false,
      "The adb server sent a line without a state: \"RX456\"");
  row("not an adb server", false, "HTTP/1.1 400 Bad Request\r\n\r\n", true,
      "The adb server answered \"HTTP\" instead of OKAY or FAIL");
  row("closes without answering", false, "", true, "The adb server closed the connection without answering");
  // Only the start of this message is compared, because the rest of it depends on the port the
  // fake server happened to get.
  row("never answers", false, "", false, "The adb server does not answer on port");
  row("goes away", true, "", true, "The adb server went away");
}

void TestAdbTracker::faultsAreReportedAndTrackingResumes() {
  QFETCH(bool, whileTracking);
  QFETCH(QByteArray, reply);
  QFETCH(bool, close);
  QFETCH(QString, problem);
  Rig rig;
  rig.server.setDevices("RX123 device model:GNSS_RX\n");
  if (!whileTracking) {
    // Refused for the long request, then for the short one too.
    int times = reply.startsWith("FAIL") ? 2 : 1;
    for (int i = 0; i < times; ++i)
      rig.server.misbehaviours.push_back({reply, close});
  }
  rig.tracker->start();
  if (whileTracking) {
    QTRY_VERIFY_WITH_TIMEOUT(rig.tracker->isTracking(), kWait * testSlowdown());
    // The fault is written on the live tracking connection after a good list, and for the closing
    // rows the connection is then dropped.
    rig.server.sendRaw(reply);
    if (close)
      rig.server.dropClients();
  }
  QVERIFY2(rig.waitForProblem(problem), qPrintable(rig.problems.join(QStringLiteral(" | "))));
  // Pauses are short here, so by now the tracker may already have reconnected; it then counts as a
  // second connection.
  QVERIFY(!rig.tracker->isTracking() || rig.server.connections > 1);
  // The server answers well again: the tracker is back by itself with the whole list.
  QTRY_VERIFY_WITH_TIMEOUT(rig.tracker->isTracking(), kWait * testSlowdown());
  QCOMPARE(rig.shown(), QStringLiteral("RX123 device"));
  QVERIFY(rig.server.connections >= 2);
  // Exactly one tracking client remains, so a faulty connection is not left open beside the new
  // one.
  QCOMPARE(rig.server.trackingClients(), 1);
  // A fault is never taken for an empty list.
  for (auto const &list : rig.lists)
    QCOMPARE(list.size(), std::size_t(1));
}

void TestAdbTracker::serverDiesAndComesBack() {
  Rig rig;
  rig.server.setDevices("RX123 device\n");
  rig.tracker->start();
  QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), QStringLiteral("RX123 device"), kWait * testSlowdown());
  // The same port is reused later because the port variable set by the Rig still names it.
  quint16 port = rig.server.port();
  rig.server.stop();
  QVERIFY(rig.waitForProblem(QStringLiteral("The adb server went away")));
  QVERIFY(!rig.tracker->isTracking());
  QCOMPARE(rig.shown(), QString());
  // Whoever stopped it starts it again; the tracker waits for that instead of racing it.
  QVERIFY(rig.waitForProblem(QStringLiteral("No adb server answers on port")));
  QCOMPARE(rig.adbCalls(), QStringList());
  QVERIFY(rig.server.listen(port));
  QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), QStringLiteral("RX123 device"), kWait * testSlowdown());
  // Two lists are counted: the first one and the one after the server returns, so emptying the
  // list while the server is gone does not count as an announcement.
  QCOMPARE(rig.lists.size(), std::size_t(2));
}

// The server is stopped before start(), so the tracker's first connection finds nothing and it
// runs the copied fixture adb with start-server, which the call log records.
void TestAdbTracker::startsAServerWhenNoneRuns() {
  Rig rig;
  quint16 port = rig.server.port();
  rig.server.stop();
  rig.tracker->start();
  QVERIFY(rig.waitForProblem(QStringLiteral("No adb server is running: starting one")));
  QTRY_COMPARE_WITH_TIMEOUT(rig.adbCalls(), QStringList{"start-server"}, kWait * testSlowdown());
  // The fixture's start-server starts nothing: the tracker says so and tries again later.
  QVERIFY(rig.waitForProblem(QStringLiteral("No adb server answers on port %1").arg(port)));
  rig.server.setDevices("RX123 device\n");
  QVERIFY(rig.server.listen(port));
  QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), QStringLiteral("RX123 device"), kWait * testSlowdown());
  // Waiting for the server to come back must not call start-server over and over; at most two
  // calls are allowed.
  QVERIFY(rig.adbCalls().size() <= 2);
}

// With the copied program removed, start-server cannot run at all, and the problem text names the
// exact path that failed.
void TestAdbTracker::startThatCannotRun() {
  Rig rig;
  rig.server.stop();
  QFile::remove(rig.adb());
  rig.tracker->start();
  QVERIFY(
      rig.waitForProblem(QStringLiteral("No adb server is running, and \"%1 start-server\" failed").arg(rig.adb())));
  QVERIFY(!rig.tracker->isTracking());
}

// "5037x" is not a number, and the problem is already there right after start() with no wait, so
// the tracker rejects the variable at once and never runs adb.
void TestAdbTracker::badPortVariable() {
  Rig rig(Rig::quick(), "5037x");
  rig.tracker->start();
  QCOMPARE(rig.problems,
           QStringList{"ANDROID_ADB_SERVER_PORT is not a port number from 1 to 65535: receivers are not followed"});
  QCOMPARE(rig.adbCalls(), QStringList());
}

void TestAdbTracker::pausesGrowWhileTheServerMisbehaves() {
  // The product's own pauses: a server that answers garbage is not hammered.
  Rig rig(device::AdbTracker::Timing{});
  for (int i = 0; i < 10; ++i)
    rig.server.misbehaviours.push_back({"JUNK", true});
  rig.tracker->start();
  QTRY_VERIFY_WITH_TIMEOUT(rig.server.connections >= 4, 10000 * testSlowdown());
  // The gaps are compared in milliseconds, and each bound is 50 ms below the pause it checks, to
  // allow for timer rounding.
  QList<qint64> const &at = rig.server.connectionTimes;
  // 250 ms, 500 ms, 1 s: a loaded machine can only make them longer.
  QVERIFY2(at[1] - at[0] >= 200, qPrintable(QString::number(at[1] - at[0])));
  QVERIFY2(at[2] - at[1] >= 450, qPrintable(QString::number(at[2] - at[1])));
  QVERIFY2(at[3] - at[2] >= 900, qPrintable(QString::number(at[3] - at[2])));
}

void TestAdbTracker::realAdbServerWithoutReceiver() {
  QString adb = QStandardPaths::findExecutable(QStringLiteral("adb"));
  if (adb.isEmpty())
    QSKIP("adb is not installed (the README's test command installs it)");
  // A port of this test's own, so that a developer's adb server is left alone.
  QByteArray port;
  {
    // The probe is used only to find a free port number; it closes at the end of the block so that
    // the real adb server can listen there.
    FakeAdbServer probe;
    QVERIFY(probe.listen());
    port = QByteArray::number(probe.port());
  }
  // The real adb is the program to run, so the tracker's start-server brings up an actual server
  // on the probe's port.
  Rig rig(device::AdbTracker::Timing{}, port, adb);
  rig.tracker->start();
  // A real adb server starts much more slowly than the fake one, so this wait is longer.
  QTRY_VERIFY_WITH_TIMEOUT(rig.tracker->isTracking(), 30000 * testSlowdown());
  // With no receiver plugged in, the real server yields exactly one list, and it is empty.
  QCOMPARE(rig.lists.size(), std::size_t(1));
  QCOMPARE(rig.tracker->devices().size(), std::size_t(0));
  QCOMPARE(device::receiverStatusText(rig.tracker->devices(), {}, false), QStringLiteral("No receiver attached"));

  QProcess stop;
  // Killing the real server must end tracking with the same "went away" problem the fake server
  // produces.
  stop.start(adb, {QStringLiteral("kill-server")});
  QVERIFY(stop.waitForFinished(10000 * testSlowdown()));
  QTRY_VERIFY_WITH_TIMEOUT(!rig.tracker->isTracking(), kWait * testSlowdown());
  QCOMPARE(rig.tracker->problem(), QStringLiteral("The adb server went away"));
  // Should the tracker have started one again meanwhile, it goes too.
  rig.tracker.reset();
  QProcess check;
  // The Rig still exists, so ANDROID_ADB_SERVER_PORT still names the test's port, and this
  // kill-server reaches that server and not a developer's.
  check.start(adb, {QStringLiteral("kill-server")});
  QVERIFY(check.waitForFinished(10000 * testSlowdown()));
}

QTEST_GUILESS_MAIN(TestAdbTracker)
#include "tst_adb_tracker.moc"
