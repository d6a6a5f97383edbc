// The device link on a fake console: the lines it hands over, what it makes of the chunks shown,
// and that it looks for an adb server only once started.
#include "core/device/device_link.h"

#include "platform/tool_names.h"
#include "testkit/fake_adb_server.h"
#include "testkit/fake_console.h"

#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

namespace {

// The platform's tool names, kept as std::string so expected console lines can be built by
// concatenation.
std::string const kAdb(platform::kAdb);
std::string const kFastboot(platform::kFastboot);

using Lines = std::vector<std::string>;

// Points ANDROID_ADB_SERVER_PORT at `port` while it lives: the link finds the server as adb does.
class AdbPort {
public:
  // Saves the current value before overriding it. The destructor puts back the saved value, or
  // unsets the variable if the saved value was empty.
  explicit AdbPort(quint16 port) : previous_(qgetenv("ANDROID_ADB_SERVER_PORT")) {
    qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(port));
  }
  ~AdbPort() {
    if (previous_.isEmpty())
      qunsetenv("ANDROID_ADB_SERVER_PORT");
    else
      qputenv("ANDROID_ADB_SERVER_PORT", previous_);
  }

private:
  QByteArray previous_;
};

} // namespace

class TestLinkOnFakeConsole : public QObject {
  Q_OBJECT

private slots:
  void noServerLookBeforeStart();
  void connectAndDisconnectLines();
  void linesKeepTheirBytes();
  void wordsDecideTheState_data();
  void wordsDecideTheState();
  void fastbootLinesFollowTheirPipe();
  void severalReceiversGetTheChosenSerial();
};

void TestLinkOnFakeConsole::noServerLookBeforeStart() {
  // The fake server listens and the port is exported before the link exists, so any early lookup
  // by the link would reach this server and be counted.
  FakeAdbServer server;
  QVERIFY(server.listen());
  AdbPort port(server.port());
  FakeConsole console;
  device::DeviceLink link(console);
  // Gives an early lookup 200 ms to happen before asserting that none did.
  QTest::qWait(200);
  QCOMPARE(server.connections, 0);
  QVERIFY(!link.followsReceivers());
  link.start();
  // start() leads to exactly one connection to the server, and the link then follows receivers.
  QTRY_VERIFY(link.followsReceivers());
  QCOMPARE(server.connections, 1);
}

void TestLinkOnFakeConsole::connectAndDisconnectLines() {
  FakeConsole console;
  device::DeviceLink link(console);
  // Connecting sends these four adb commands in this exact order, and the status text becomes
  // "Disconnect".
  link.connectDevice();
  QCOMPARE(console.lines,
           (Lines{kAdb + " kill-server", kAdb + " start-server", kAdb + " get-state", kAdb + " get-serialno"}));
  QCOMPARE(link.statusText(), QStringLiteral("Disconnect"));
  console.lines.clear();
  // Disconnecting sends kill-server alone.
  link.disconnectDevice();
  QCOMPARE(console.lines, Lines{kAdb + " kill-server"});
}

// A path in bytes the code page cannot show (Latin-1 on a UTF-8 system) reaches the console as it
// stands, not as replacement characters.
void TestLinkOnFakeConsole::linesKeepTheirBytes() {
  FakeConsole console;
  device::DeviceLink link(console);
  // \xe9 and \xff are not valid UTF-8. The test checks that they reach the console line byte for
  // byte.
  std::string const tail = "flash boot '/images/\xe9t\xe9\xff.img'";
  link.sendFastboot(tail);
  QCOMPARE(console.lines, Lines{kFastboot + " " + tail});
}

void TestLinkOnFakeConsole::wordsDecideTheState_data() {
  QTest::addColumn<QByteArrayList>("chunks");
  QTest::addColumn<bool>("connected");
  QTest::addColumn<QString>("status");
  QTest::addColumn<int>("failures"); // connectionFailed signals
  QTest::addColumn<int>("reboots");
  // Each row lists the chunks the console shows in turn, then the expected connected flag, status
  // text, connectionFailed count and rebooting count.
  QTest::newRow("device") << QByteArrayList{"device\n"} << true << "Connected" << 0 << 0;
  // A line from fastboot's device list contains the word "device" but does not make the adb
  // connection count as connected.
  QTest::newRow("fastboot's device is not adb's")
      << QByteArrayList{"RX123\tfastboot device\n"} << false << "Disconnect" << 0 << 0;
  // Two identical failure lines in a row raise connectionFailed only once.
  QTest::newRow("two failure lines, one attempt")
      << QByteArrayList{"error: no devices/emulators found\n", "error: no devices/emulators found\n"} << false
      << "Disconnect" << 1 << 0;
  // A reboot line after a connection leaves the link not connected, with this status text, and
  // raises rebooting once.
  QTest::newRow("connected, then rebooting")
      << QByteArrayList{"device\n", "rebooting...\n"} << false << "Disonnected" << 0 << 1;
}

void TestLinkOnFakeConsole::wordsDecideTheState() {
  QFETCH(QByteArrayList, chunks);
  QFETCH(bool, connected);
  QFETCH(QString, status);
  QFETCH(int, failures);
  QFETCH(int, reboots);
  FakeConsole console;
  device::DeviceLink link(console);
  QSignalSpy failed(&link, &device::DeviceLink::connectionFailed);
  QSignalSpy rebooting(&link, &device::DeviceLink::rebooting);
  // Chunks are shown without a pipe argument.
  for (QByteArray const &chunk : chunks)
    console.show(chunk.toStdString());
  QCOMPARE(link.isConnected(), connected);
  QCOMPARE(link.statusText(), status);
  QCOMPARE(failed.count(), failures);
  QCOMPARE(rebooting.count(), reboots);
  // Reading these lines never makes the link send a command of its own.
  QVERIFY(console.lines.empty());
}

// fastboot's lines are read per pipe: a line cut between two chunks of the error pipe is whole
// again, whatever the output pipe shows in between.
void TestLinkOnFakeConsole::fastbootLinesFollowTheirPipe() {
  FakeConsole console;
  device::DeviceLink link(console);
  std::vector<device::FastbootEvent> events;
  connect(&link, &device::DeviceLink::fastbootEvent, this,
          [&](device::FastbootEvent const &event) { events.push_back(event); });
  QSignalSpy writing(&link, &device::DeviceLink::writeSeen);
  // The second argument picks the pipe. The "listing\n" line on pipe 0 arrives between the two
  // halves of the pipe-1 line and must not cut the partition name.
  console.show("Writing 'bo", 1);
  console.show("listing\n", 0);
  console.show("ot'   OKAY [  0.034s]\n", 1);
  // One Writing line raises writeSeen once, besides the Writing and Okay events.
  QCOMPARE(writing.count(), 1);
  QCOMPARE(events.size(), std::size_t(2));
  QCOMPARE(events[0].kind, device::FastbootEvent::Kind::Writing);
  QCOMPARE(events[0].partition, std::string("boot"));
  QCOMPARE(events[1].kind, device::FastbootEvent::Kind::Okay);
}

void TestLinkOnFakeConsole::severalReceiversGetTheChosenSerial() {
  FakeAdbServer server;
  QVERIFY(server.listen());
  server.setDevices("RX1                    device usb:1-1 product:rx model:GNSS_RX device:rx3 transport_id:1\n"
                    "RX2                    device usb:1-2 product:rx model:GNSS_RX device:rx3 transport_id:2\n");
  AdbPort port(server.port());
  FakeConsole console;
  device::DeviceLink link(console);
  link.start();
  // Waits until both devices in the fake server's list show up as receivers.
  QTRY_COMPARE(link.receivers().size(), std::size_t(2));
  link.sendAdb("get-state");
  link.selectReceiver("RX2");
  link.sendAdb("get-state");
  link.sendLine("echo adbtool");
  // Before a receiver is chosen, adb commands go out bare. After RX2 is chosen, "-s RX2" comes
  // before the command. A plain line passes through unchanged.
  QCOMPARE(console.lines, (Lines{kAdb + " get-state", kAdb + " -s RX2 get-state", "echo adbtool"}));
}

QTEST_MAIN(TestLinkOnFakeConsole)
#include "tst_link_on_fake_console.moc"
