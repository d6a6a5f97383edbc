// Connecting to the device, following its state from the tools' words, and the ready-made device
// commands, against the fixture adb (and once against the real one).
#include "testkit/app_fixture.h"

#include "core/device/device_link.h"
#include "core/device/device_words.h"
#include "mainwindow/main_window.h"
#include "platform/tool_names.h"
#include <QSignalSpy>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Compared exactly, including the CR LF between its two sentences.
QString const kFailBox = QStringLiteral("Connection Fail !\r\nPlease Check Device Power and Connection !");

// The Device menu's command items, in menu order.
QList<QAction *> deviceItems(AppFixture &app) {
  // Walks the DeviceCommand values from Logcat to DeleteQaApp inclusive, so the commands must have
  // consecutive values in that range.
  QList<QAction *> items;
  for (int command = int(device::DeviceCommand::Logcat); command <= int(device::DeviceCommand::DeleteQaApp); ++command)
    items.append(app.main().deviceAction(device::DeviceCommand(command)));
  return items;
}

// True only for a whole, consistent state: Disconnect and every command item match enabled, and
// Connect is the opposite. Passing false checks the disconnected menu.
bool deviceMenuEnabled(AppFixture &app, bool enabled) {
  if (app.main().disconnectAction->isEnabled() != enabled)
    return false;
  for (QAction *item : deviceItems(app))
    if (item->isEnabled() != enabled)
      return false;
  return app.main().connectAction->isEnabled() == !enabled;
}

int boxesSaying(AppFixture const &app, QString const &text) {
  int count = 0;
  // Each box whose text matches exactly adds 1.
  for (messages::Box const &box : app.boxes)
    count += box.text == text;
  return count;
}

// Sets the fixture's scenario first, then asks to connect, then waits with sync() before the
// caller checks anything.
void connectTo(AppFixture &app, char const *scenario) {
  app.setScenario(QString::fromLatin1(scenario));
  app.main().connectAction->trigger();
  QVERIFY(app.sync());
}

} // namespace

class TestDeviceLink : public QObject {
  Q_OBJECT

private slots:
  void chunkWords_data();
  void chunkWords();
  void oddFailureCount_data();
  void oddFailureCount();
  void connectToAnsweringDevice();
  void failedConnectShowsOneBoxPerAttempt_data();
  void failedConnectShowsOneBoxPerAttempt();
  void failureLinesSplitAcrossChunks();
  void disconnectAndRebooting();
  void writingSetsTheEvent();
  void realAdbWithoutDevice();
  void catalogueSendsItsLines_data();
  void catalogueSendsItsLines();
  void catalogueSendsNothingWhileDisconnected();
  void catalogueTwiceSendsTwice();
  void catalogueFollowsTypedCd();
};

void TestDeviceLink::chunkWords_data() {
  // Each row gives a chunk of tool output, the word checkDeviceWords should find in it, and how
  // many failure lines it counts.
  QTest::addColumn<QByteArray>("chunk");
  QTest::addColumn<int>("word");
  QTest::addColumn<int>("failures");
  using W = device::DeviceWord;
  // failures defaults to 0; the word is stored as an int to fit its column.
  auto row = [](char const *name, QByteArray chunk, W word, int failures = 0) {
    QTest::newRow(name) << chunk << int(word) << failures;
  };
  row("device", "device\n", W::Device);
  row("devices", "List of devices attached\n\n", W::Device);
  // A fastboot listing line together with device in the same chunk yields no word.
  row("device in bootloader", "0123456789ABCDEF\tfastboot\ndevice\n", W::None);
  // With unknown and device together, Failure wins, with one failure line.
  row("unknown and device", "unknown\ndevice\n", W::Failure, 1);
  // Two unknown lines count as two failure lines; reachesOddCount makes that one box.
  row("old adb, both lines", "unknown\nunknown\n", W::Failure, 2);
  row("no devices", "error: no devices/emulators found\n", W::Failure, 1);
  row("offline", "error: device offline\n", W::Failure, 1);
  row("unauthorized with hints",
      "error: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n"
      "Otherwise check for a confirmation dialog on your device.\n",
      W::Failure, 1);
  row("serial not found", "error: device '0123' not found\r\n", W::Failure, 1);
  // "error:" in the middle of a line is not taken as a failure; the trailing "device" still reads
  // as Device.
  row("error inside a line is not adb's", "grep: error: device\n", W::Device);
  row("error not about the device", "error: closed\n", W::None);
  row("old fastboot writing", "writing 'boot'...\n", W::Writing);
  row("today's fastboot Writing", "Writing 'boot'                OKAY [  0.034s]\n", W::Writing);
  // A bare Writing is not enough; the quoted form in the row above is.
  row("Writing without quote", "Writing\n", W::None);
  // With both words in one chunk, Writing wins.
  row("writing beats rebooting", "writing\nrebooting\n", W::Writing);
  row("rebooting", "rebooting\n", W::Rebooting);
  row("capitals do not count", "Unknown Device Rebooting\n", W::None);
  row("daemon start", "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n", W::None);
  // A zero byte inside the chunk does not end it.
  row("word after a zero byte", QByteArray("x\0device", 8), W::Device);
  row("empty", "", W::None);
}

void TestDeviceLink::chunkWords() {
  QFETCH(QByteArray, chunk);
  QFETCH(int, word);
  QFETCH(int, failures);
  // Building std::string_view from data and size keeps the zero byte the chunk holds.
  device::ChunkVerdict verdict = device::checkDeviceWords(std::string_view(chunk.data(), chunk.size()));
  QCOMPARE(int(verdict.word), word);
  QCOMPARE(verdict.failureLines, failures);
}

void TestDeviceLink::oddFailureCount_data() {
  // reachesOddCount(before, after) is true when a count going from before to after steps onto an
  // odd number: 0 to 2 passes 1 and 1 to 3 lands on 3, while 1 to 2 and 3 to 3 meet none.
  QTest::addColumn<int>("before");
  QTest::addColumn<int>("after");
  QTest::addColumn<bool>("reaches");
  QTest::newRow("first line") << 0 << 1 << true;
  QTest::newRow("second line alone") << 1 << 2 << false;
  QTest::newRow("two lines at once") << 0 << 2 << true;
  QTest::newRow("third line") << 2 << 3 << true;
  QTest::newRow("two lines from odd") << 1 << 3 << true;
  QTest::newRow("no line") << 3 << 3 << false;
}

void TestDeviceLink::oddFailureCount() {
  QFETCH(int, before);
  QFETCH(int, after);
  QFETCH(bool, reaches);
  QCOMPARE(device::reachesOddCount(before, after), reaches);
}

void TestDeviceLink::connectToAnsweringDevice() {
  AppFixture app;
  app.setScenario(QStringLiteral("connected"));
  QVERIFY(deviceMenuEnabled(app, false));
  app.main().connectAction->trigger();
  // Nothing has answered when the handler returns.
  QCOMPARE(app.main().statusText(), QStringLiteral("Disconnect"));
  QVERIFY(app.sync());
  // After sync, the status reads Connected and the four calls below went out in order.
  QCOMPARE(app.main().statusText(), QStringLiteral("Connected"));
  QVERIFY(deviceMenuEnabled(app, true));
  QCOMPARE(app.toolCalls(), (QStringList{"kill-server", "start-server", "get-state", "get-serialno"}));
  QCOMPARE(app.boxes.size(), 0);
  // Index 1 of the command box holds the last line sent, with the adbtool/adb prefix.
  QCOMPARE(app.main().commandBox->itemText(1), QStringLiteral("adbtool/adb get-serialno"));
}

void TestDeviceLink::failedConnectShowsOneBoxPerAttempt_data() {
  QTest::addColumn<QString>("scenario");
  QTest::newRow("no device") << "nodevice";
  QTest::newRow("unauthorized") << "unauthorized";
  QTest::newRow("offline") << "offline";
  QTest::newRow("old adb") << "old-nodevice";
}

void TestDeviceLink::failedConnectShowsOneBoxPerAttempt() {
  QFETCH(QString, scenario);
  AppFixture app;
  // Two attempts in one fixture: each must add exactly one box, so an attempt's failure lines
  // never give two.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    connectTo(app, scenario.toLatin1());
    QCOMPARE(boxesSaying(app, kFailBox), attempt);
    QCOMPARE(app.boxes.size(), attempt);
    QVERIFY(deviceMenuEnabled(app, false));
    QCOMPARE(app.main().statusText(), QStringLiteral("Disconnect"));
  }
}

void TestDeviceLink::failureLinesSplitAcrossChunks() {
  AppFixture app;
  // The two lines of one attempt, in one chunk or in two, make one box.
  app.type(QStringLiteral("echo unknown; sleep 0.3; echo unknown"));
  QVERIFY(app.sync());
  QCOMPARE(boxesSaying(app, kFailBox), 1);
  // The same two lines sent at once add exactly one more box, two in all.
  app.type(QStringLiteral("echo unknown; echo unknown"));
  QVERIFY(app.sync());
  QCOMPARE(boxesSaying(app, kFailBox), 2);
}

void TestDeviceLink::disconnectAndRebooting() {
  AppFixture app;
  connectTo(app, "connected");
  // Disconnect changes the status at once, before sync, and its last tool call is kill-server.
  app.main().disconnectAction->trigger();
  QCOMPARE(app.main().statusText(), QStringLiteral("Disconnect"));
  QVERIFY(deviceMenuEnabled(app, false));
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls().last(), QStringLiteral("kill-server"));

  connectTo(app, "connected");
  QVERIFY(deviceMenuEnabled(app, true));
  // The word rebooting in the console's output counts just as one from a tool would.
  app.type(QStringLiteral("echo rebooting"));
  QVERIFY(app.sync());
  QCOMPARE(app.main().statusText(), QStringLiteral("Disonnected"));
  QVERIFY(deviceMenuEnabled(app, false));
  // Exactly one box for the reboot.
  QCOMPARE(boxesSaying(app, QStringLiteral("rebooting, device disconnected !")), 1);
}

void TestDeviceLink::writingSetsTheEvent() {
  AppFixture app;
  // QSignalSpy counts the emissions of writeSeen.
  QSignalSpy written(&app.device(), &device::DeviceLink::writeSeen);
  app.type(QStringLiteral("echo \"Writing 'boot'\""));
  QVERIFY(app.waitForPane(QStringLiteral("Writing 'boot'")));
  // Exactly one signal for the line shown; the menu stays off because no connect was made.
  QCOMPARE(written.size(), 1);
  QVERIFY(deviceMenuEnabled(app, false));
}

void TestDeviceLink::realAdbWithoutDevice() {
  // Uses the real adb found on PATH; without it the test is skipped.
  QString adb = QStandardPaths::findExecutable(QStringLiteral("adb"));
  if (adb.isEmpty())
    QSKIP("adb is not installed (the README's test command installs it)");
  AppFixture app;
  // The fixture's adb is replaced by a link to the real one, so the console's relative adbtool/adb
  // runs it.
  QFile::remove(app.path(QStringLiteral("adbtool/adb")));
  QVERIFY(QFile::link(adb, app.path(QStringLiteral("adbtool/adb"))));
  // A server port of this test's own, so that a developer's adb server is left alone.
  QByteArray port = QByteArray::number(20000 + QCoreApplication::applicationPid() % 20000);
  // Exported inside the interpreter, so each adb the console starts afterwards uses that port.
  app.send("export ANDROID_ADB_SERVER_PORT=" + port);
  app.main().connectAction->trigger();
  QVERIFY(QTest::qWaitFor([&] { return boxesSaying(app, kFailBox) > 0; }, 30000 * testSlowdown()));
  QVERIFY(app.sync(30000));
  // The extra 300 ms gives a second box time to show; exactly one is expected.
  QTest::qWait(300);
  QCOMPARE(boxesSaying(app, kFailBox), 1);
  QVERIFY(deviceMenuEnabled(app, false));
  // Runs kill-server outside the console with the same port, ending the server started on it.
  QProcess stop;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ANDROID_ADB_SERVER_PORT"), QString::fromLatin1(port));
  stop.setProcessEnvironment(env);
  stop.start(adb, {QStringLiteral("kill-server")});
  QVERIFY(stop.waitForFinished(10000));
}

void TestDeviceLink::catalogueSendsItsLines_data() {
  // Each row gives an item's caption and the adb arguments it sends, in order.
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QStringList>("lines");
  QTest::newRow("logcat") << "logcat" << QStringList{"shell dmesg"};
  QTest::newRow("processes") << "processes" << QStringList{"shell ps"};
  QTest::newRow("ifconfig") << "ifconfig" << QStringList{"shell ifconfig"};
  QTest::newRow("Update app") << "Update app"
                              << QStringList{"push ./app/ntripserver /vendor/app/ntripserver/",
                                             "shell chmod 755 /vendor/app/ntripserver/ntripserver",
                                             "push ./app/ntripclient /vendor/app/ntripclient/",
                                             "shell chmod 755 /vendor/app/ntripclient/ntripclient",
                                             "shell mkdir /vendor/app/gnsstest",
                                             "push ./app/gnsstest /vendor/app/gnsstest/",
                                             "shell chmod 755 /vendor/app/gnsstest/gnsstest"};
  QTest::newRow("Stop startup") << "Stop startup"
                                << QStringList{"shell killall -9 startntrip.sh", "shell killall -9 ntripclient",
                                               "shell killall -9 ntripserver"};
  QTest::newRow("Run gnsstest") << "Run gnsstest"
                                << QStringList{"shell /vendor/app/gnsstest/gnsstest -D /dev/ttyHSL1 -B 115200"};
  QTest::newRow("Run ntripclient") << "Run ntripclient"
                                   << QStringList{"shell /vendor/app/ntripclient/startntripclient.sh"};
  QTest::newRow("Run ntripserver") << "Run ntripserver"
                                   << QStringList{"shell /vendor/app/ntripserver/startntripserver.sh"};
  QTest::newRow("Update QAapp") << "Update QAapp"
                                << QStringList{"push ./app/smdtest /vendor/app/gnsstest/",
                                               "shell chmod 755 /vendor/app/gnsstest/smdtest",
                                               "push ./app/startqatest.sh /vendor/app/gnsstest/",
                                               "shell chmod 755 /vendor/app/gnsstest/startqatest.sh"};
  QTest::newRow("Run QAapp") << "Run QAapp" << QStringList{"shell /vendor/app/gnsstest/startqatest.sh"};
  QTest::newRow("Delete QAapp") << "Delete QAapp" << QStringList{"shell rm /vendor/app/gnsstest/startqatest.sh"};
}

namespace {

// Looks up a Device item by its caption; returns null when no item has it, which the caller
// checks.
QAction *deviceItem(AppFixture &app, QString const &caption) {
  for (QAction *item : deviceItems(app))
    if (item->text() == caption)
      return item;
  return nullptr;
}

} // namespace

void TestDeviceLink::catalogueSendsItsLines() {
  QFETCH(QString, caption);
  QFETCH(QStringList, lines);
  AppFixture app;
  connectTo(app, "connected");
  // Clearing after connect leaves only the item's own calls to compare.
  app.clearToolCalls();
  QAction *item = deviceItem(app, caption);
  QVERIFY(item);
  item->trigger();
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls(), lines);
  // The history's newest line is the item's last one.
  QCOMPARE(app.main().commandBox->itemText(1), QStringLiteral("adbtool/adb ") + lines.last());
}

void TestDeviceLink::catalogueSendsNothingWhileDisconnected() {
  AppFixture app;
  // Commands reached although their items are disabled send nothing and show nothing.
  for (int command = int(device::DeviceCommand::Logcat); command <= int(device::DeviceCommand::DeleteQaApp); ++command)
    QVERIFY(!app.device().run(device::DeviceCommand(command)));
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls(), QStringList());
  // The command box keeps its one starting item: nothing was added to the history.
  QCOMPARE(app.main().commandBox->count(), 1);
  QCOMPARE(app.boxes.size(), 0);
}

void TestDeviceLink::catalogueTwiceSendsTwice() {
  AppFixture app;
  connectTo(app, "connected");
  app.clearToolCalls();
  app.main().deviceAction(device::DeviceCommand::StopStartup)->trigger();
  app.main().deviceAction(device::DeviceCommand::StopStartup)->trigger();
  QVERIFY(app.sync());
  QStringList once{"shell killall -9 startntrip.sh", "shell killall -9 ntripclient", "shell killall -9 ntripserver"};
  // Both triggers send all three lines, in order, once per trigger.
  QCOMPARE(app.toolCalls(), once + once);
  // findText gives the first index: killall ntripclient stands at 2, just under the newest line,
  // and the count below shows no line is listed twice.
  QCOMPARE(app.main().commandBox->findText(QStringLiteral("adbtool/adb shell killall -9 ntripclient")), 2);
  // Connect's four lines, two markers and the three lines once each.
  QCOMPARE(app.main().commandBox->count(), 4 + 2 + 3);
}

void TestDeviceLink::catalogueFollowsTypedCd() {
  AppFixture app;
  connectTo(app, "connected");
  app.clearToolCalls();
  // Puts a second copy of the fixture adb under site, so the call lands in the console's new
  // folder.
  QDir(app.path(QString())).mkpath(QStringLiteral("site/adbtool"));
  QFile::copy(app.path(QStringLiteral("adbtool/adb")), app.path(QStringLiteral("site/adbtool/adb")));
  app.type(QStringLiteral("cd site"));
  app.main().deviceAction(device::DeviceCommand::Logcat)->trigger();
  QVERIFY(app.sync());
  // The base folder's adb got nothing: after the typed cd, the item's relative adbtool/adb
  // resolved inside site.
  QCOMPARE(app.toolCalls(), QStringList());
  QFile moved(app.path(QStringLiteral("site/adbtool/calls.log")));
  QVERIFY(moved.open(QIODevice::ReadOnly));
  // The copy wrote its own calls.log, holding the one logcat line "shell dmesg".
  QCOMPARE(moved.readAll(), QByteArray("shell dmesg\n"));
}

QTEST_MAIN(TestDeviceLink)
#include "tst_device_link.moc"
