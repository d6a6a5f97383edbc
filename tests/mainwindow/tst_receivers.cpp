// The receivers as the adb server lists them, followed by the real windows through a fake adb
// server: the status bar, the Device menu, the Receiver submenu, "-s SERIAL" with several
// receivers, and the flash dialog's view of fastboot.
#include "testkit/app_fixture.h"

#include "flash/flash_dialog_driver.h"

#include "core/device/device_link.h"
#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

// One receiver in state device, as a line of the server's list; the status bar and the Receiver
// submenu show it by its serial and the value after "model:", as "RX123 (GNSS_RX)".
QByteArray const kRx123 = "RX123                  device usb:1-1 product:rx model:GNSS_RX device:rx3 transport_id:1\n";
// Differs from kRx123 only in serial, USB port and transport id, so `kRx123 + kRx456` lists two
// receivers in that order.
QByteArray const kRx456 = "RX456                  device usb:1-2 product:rx model:GNSS_RX device:rx3 transport_id:2\n";
// The box text a refused Connect shows, compared exactly, CR LF and the spaces before each "!"
// included.
QString const kFailBox = QStringLiteral("Connection Fail !\r\nPlease Check Device Power and Connection !");
// Milliseconds; each wait below multiplies it, or its own figure, by testSlowdown().
int const kWait = 5000;

// Every test here starts from these options, so adbServer() gives a server whose whole list each
// setDevices call replaces.
AppFixture::Options withFakeServer() {
  AppFixture::Options options;
  options.fakeAdbServer = true;
  return options;
}

// Connect, Disconnect and the eleven commands as "connected" would have them.
bool menuConnected(AppFixture &app, bool connected) {
  // Casts each int back to DeviceCommand, so every value from 0 through DeleteQaApp must be
  // enabled exactly when `connected` is.
  for (int command = 0; command <= int(device::DeviceCommand::DeleteQaApp); ++command)
    if (app.main().deviceAction(device::DeviceCommand(command))->isEnabled() != connected)
      return false;
  // Connect is the one action with the opposite state: enabled only while not connected.
  return app.main().disconnectAction->isEnabled() == connected && app.main().connectAction->isEnabled() != connected;
}

// The Receiver submenu as shown: "RX123 (GNSS_RX, device) [x]".
QStringList receiverItems(AppFixture &app) {
  // Builds one string per item, adding " [x]" when checked and " (off)" when disabled; with no
  // receivers the menu holds a single disabled item, "No receiver attached (off)".
  QStringList items;
  for (QAction *item : app.main().receiverMenu->actions())
    items << item->text() + (item->isChecked() ? " [x]" : "") + (item->isEnabled() ? "" : " (off)");
  return items;
}

// Matches the serial followed by a space, so asking for "RX12" does not find "RX123"; gives
// nullptr when absent, which QVERIFY(!…) and QTRY_VERIFY test directly.
QAction *receiverItem(AppFixture &app, QString const &serial) {
  for (QAction *item : app.main().receiverMenu->actions())
    if (item->text().startsWith(serial + " "))
      return item;
  return nullptr;
}

// Runs the event loop until the status text equals `text`; returns false on timeout, so each
// caller wraps it in QVERIFY.
bool statusBecomes(AppFixture &app, QString const &text, int ms = kWait) {
  return QTest::qWaitFor([&] { return app.main().statusText() == text; }, ms * testSlowdown());
}

// Counts only boxes whose text matches exactly; the bool adds 0 or 1.
int boxesSaying(AppFixture const &app, QString const &text) {
  int count = 0;
  for (messages::Box const &box : app.boxes)
    count += box.text == text;
  return count;
}

// Connects to the one receiver the fake server lists, in state device.
bool connectToRx123(AppFixture &app) {
  // Each step returns false on failure, so QVERIFY(connectToRx123(app)) stops the test at the
  // first one that fails.
  app.adbServer().setDevices(kRx123);
  if (!statusBecomes(app, QStringLiteral("RX123 (GNSS_RX) attached: Device \u25B8 Connect")))
    return false;
  // Set before the trigger, so the fake tool answers Connect's calls as a connected receiver
  // would.
  app.setScenario(QStringLiteral("connected"));
  app.main().connectAction->trigger();
  return app.sync() && statusBecomes(app, QStringLiteral("Connected: RX123 (GNSS_RX)"));
}

// `count` receivers "RX0000".."RX<count-1>", each in state "device" unless `others` names another;
// short lines, as the server's answer is at most 64 KiB.
QByteArray bench(int count, QHash<int, QByteArray> const &others = {}) {
  // For example, bench(2) gives "RX0000 device model:GNSS_RX transport_id:1\nRX0001 device
  // model:GNSS_RX transport_id:2\n"; the padded serial keeps every line the same length below
  // 10000.
  QByteArray lines;
  for (int i = 0; i < count; ++i)
    lines += QByteArray("RX") + QByteArray::number(i).rightJustified(4, '0') + " " + others.value(i, "device") +
             " model:GNSS_RX transport_id:" + QByteArray::number(i + 1) + "\n";
  return lines;
}

// Counts what the Receiver submenu is told about its items: each of these makes an open menu lay
// itself out again.
struct MenuEvents : QObject {
  // Reset by the test between steps, so each comparison counts only one change to the list.
  int count = 0;
  bool eventFilter(QObject *, QEvent *event) override {
    QEvent::Type type = event->type();
    // A bool added as 0 or 1; other events, such as paint or layout, are not counted.
    count += type == QEvent::ActionAdded || type == QEvent::ActionChanged || type == QEvent::ActionRemoved;
    // Returning false lets every event reach the menu, so counting changes nothing it does.
    return false;
  }
};

} // namespace

// Each slot builds its own AppFixture, so no server list, scenario or connection carries over
// between tests.
class TestReceivers : public QObject {
  Q_OBJECT

private slots:
  void attachAndConnect();
  void wordsInTheConsoleDoNotConnect();
  void unauthorizedThenAccepted();
  void statesAndTheirHints_data();
  void statesAndTheirHints();
  void unplugDisablesAtOnceReplugRestores();
  void anotherReceiverDoesNotTakeOver();
  void rebootKeepsTheConnection();
  void disconnectEndsIt();
  void twoReceiversNeedAChoice();
  void severalReceiversGetSerialOnEveryLine();
  void oneReceiverLinesUnchanged();
  void serverDiesAndComesBack();
  void flashDialogShowsFastbootReceiver();
  void flashDialogPollsOnlyWhileIdle();
  void openMenuChangesOnlyWhatChanged();
};

void TestReceivers::attachAndConnect() {
  // Before any list the status says no receiver, and the submenu holds only the disabled
  // placeholder.
  AppFixture app(withFakeServer());
  QVERIFY(statusBecomes(app, QStringLiteral("No receiver attached")));
  QVERIFY(menuConnected(app, false));
  QCOMPARE(receiverItems(app), QStringList{"No receiver attached (off)"});

  app.adbServer().setDevices(kRx123);
  // A single receiver is checked in the submenu at once, with no choice by the user.
  QVERIFY(statusBecomes(app, QStringLiteral("RX123 (GNSS_RX) attached: Device \u25B8 Connect"), 1000));
  QCOMPARE(receiverItems(app), QStringList{"RX123 (GNSS_RX, device) [x]"});
  QVERIFY(menuConnected(app, false));

  app.setScenario(QStringLiteral("connected"));
  app.main().connectAction->trigger();
  // Compared before sync(), so the status changes as soon as Connect is triggered, not after its
  // tool calls end.
  QCOMPARE(app.main().statusText(), QStringLiteral("Connected: RX123 (GNSS_RX)"));
  QVERIFY(menuConnected(app, true));
  QVERIFY(app.sync());
  // One receiver: Connect's lines are what they always were.
  QCOMPARE(app.toolCalls(), (QStringList{"kill-server", "start-server", "get-state", "get-serialno"}));
  QCOMPARE(app.boxes.size(), 0);
  QCOMPARE(app.main().statusText(), QStringLiteral("Connected: RX123 (GNSS_RX)"));
}

// Output that contains a state word must not be taken for a connection: only the server's list
// counts.
void TestReceivers::wordsInTheConsoleDoNotConnect() {
  AppFixture app(withFakeServer());
  QVERIFY(statusBecomes(app, QStringLiteral("No receiver attached")));
  app.type(QStringLiteral("echo device"));
  QVERIFY(app.sync());
  QVERIFY(menuConnected(app, false));
  QCOMPARE(app.main().statusText(), QStringLiteral("No receiver attached"));
}

void TestReceivers::unauthorizedThenAccepted() {
  AppFixture app(withFakeServer());
  // The unauthorized line has no "model:" field, and the hint names the receiver by serial alone.
  app.adbServer().setDevices("RX123                  unauthorized usb:1-1 transport_id:1\n");
  QString const hint = QStringLiteral("RX123 is unauthorized: accept the USB debugging prompt on the receiver");
  QVERIFY(statusBecomes(app, hint));
  app.setScenario(QStringLiteral("unauthorized"));
  app.main().connectAction->trigger();
  QVERIFY(app.sync());
  // adb's refusal still shows the box; the status says what to do about it.
  QCOMPARE(boxesSaying(app, kFailBox), 1);
  QCOMPARE(app.main().statusText(), hint);
  QVERIFY(menuConnected(app, false));
  // The technician accepts the prompt on the receiver: no second Connect is needed.
  app.adbServer().setDevices(kRx123);
  // Within 1000 ms of the list showing the receiver in state device, the earlier Connect completes
  // with no second trigger.
  QVERIFY(statusBecomes(app, QStringLiteral("Connected: RX123 (GNSS_RX)"), 1000));
  QVERIFY(menuConnected(app, true));
}

void TestReceivers::statesAndTheirHints_data() {
  // Each row gives a list line and the status it must bring about after a connection to RX123.
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("status");
  QTest::newRow("offline") << QByteArray("RX123 offline usb:1-1 transport_id:1\n")
                           << "RX123 is offline: unplug and plug it in again";
  // The state here is several words with parentheses and a bracketed link before the USB field;
  // the hint is one fixed sentence that names no serial.
  QTest::newRow("no permissions") << QByteArray(
                                         "RX123 no permissions (missing udev rules? user is in the plugdev group); see "
                                         "[http://developer.android.com/tools/device.html] usb:1-1 transport_id:1\n")
                                  << "No permission for the receiver's USB port: install the udev rules (see README)";
  QTest::newRow("bootloader") << QByteArray("RX123 bootloader usb:1-1 transport_id:1\n") << "RX123 is in fastboot mode";
}

void TestReceivers::statesAndTheirHints() {
  QFETCH(QByteArray, line);
  QFETCH(QString, status);
  AppFixture app(withFakeServer());
  // Connected first, so each row checks that the new state also ends the connection.
  QVERIFY(connectToRx123(app));
  app.adbServer().setDevices(line);
  QVERIFY(statusBecomes(app, status, 1000));
  QVERIFY(menuConnected(app, false));
}

void TestReceivers::unplugDisablesAtOnceReplugRestores() {
  AppFixture app(withFakeServer());
  QVERIFY(connectToRx123(app));
  // An empty list stands for the receiver being unplugged; the commands must turn off within 1000
  // ms.
  app.adbServer().setDevices("");
  QVERIFY(QTest::qWaitFor([&] { return menuConnected(app, false); }, 1000 * testSlowdown()));
  QCOMPARE(app.main().statusText(), QStringLiteral("RX123 is not attached (unplugged or restarting)"));
  // A handler reached all the same sends nothing.
  app.clearToolCalls();
  app.main().deviceAction(device::DeviceCommand::Logcat)->trigger();
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls(), QStringList());

  // Plugged in again: offline for a moment, then ready, and the menu is back without a Connect.
  app.adbServer().setDevices("RX123 offline usb:1-1 transport_id:3\n");
  QVERIFY(statusBecomes(app, QStringLiteral("RX123 is offline: unplug and plug it in again"), 1000));
  QVERIFY(menuConnected(app, false));
  app.adbServer().setDevices(kRx123);
  QVERIFY(statusBecomes(app, QStringLiteral("Connected: RX123 (GNSS_RX)"), 1000));
  QVERIFY(menuConnected(app, true));
  app.main().deviceAction(device::DeviceCommand::Logcat)->trigger();
  QVERIFY(app.sync());
  // One receiver listed, so the call has no "-s" prefix.
  QCOMPARE(app.toolCalls(), QStringList{"shell dmesg"});
}

void TestReceivers::anotherReceiverDoesNotTakeOver() {
  AppFixture app(withFakeServer());
  QVERIFY(connectToRx123(app));
  // RX123 goes, RX456 comes: the commands do not go to a receiver nobody connected to.
  app.adbServer().setDevices(kRx456);
  QVERIFY(statusBecomes(app, QStringLiteral("RX123 is not attached (unplugged or restarting)"), 1000));
  QVERIFY(menuConnected(app, false));
  QCOMPARE(receiverItems(app), QStringList{"RX456 (GNSS_RX, device)"});
}

void TestReceivers::rebootKeepsTheConnection() {
  AppFixture app(withFakeServer());
  QVERIFY(connectToRx123(app));
  // The console's "rebooting" line shows a box, and the connection is then restored once the list
  // returns, without a Connect.
  app.type(QStringLiteral("echo rebooting"));
  QVERIFY(app.sync());
  QCOMPARE(boxesSaying(app, QStringLiteral("rebooting, device disconnected !")), 1);
  app.adbServer().setDevices("");
  QVERIFY(QTest::qWaitFor([&] { return menuConnected(app, false); }, 1000 * testSlowdown()));
  app.adbServer().setDevices(kRx123);
  QVERIFY(statusBecomes(app, QStringLiteral("Connected: RX123 (GNSS_RX)"), 1000));
  QVERIFY(menuConnected(app, true));
}

void TestReceivers::disconnectEndsIt() {
  AppFixture app(withFakeServer());
  QVERIFY(connectToRx123(app));
  app.main().disconnectAction->trigger();
  QVERIFY(menuConnected(app, false));
  // Disconnect takes effect at once, with no wait for the tool.
  QCOMPARE(app.main().statusText(), QStringLiteral("RX123 (GNSS_RX) attached: Device \u25B8 Connect"));
  // The list coming again changes nothing: a new Connect is needed.
  app.adbServer().setDevices(kRx123 + "RX999 offline\n");
  app.adbServer().setDevices(kRx123);
  QVERIFY(statusBecomes(app, QStringLiteral("RX123 (GNSS_RX) attached: Device \u25B8 Connect")));
  QVERIFY(menuConnected(app, false));
}

// With two receivers none is checked, and Connect sends nothing but a box asking for a choice.
void TestReceivers::twoReceiversNeedAChoice() {
  AppFixture app(withFakeServer());
  app.adbServer().setDevices(kRx123 + kRx456);
  QVERIFY(statusBecomes(app, QStringLiteral("2 receivers attached: choose one in Device \u25B8 Receiver")));
  QCOMPARE(receiverItems(app), (QStringList{"RX123 (GNSS_RX, device)", "RX456 (GNSS_RX, device)"}));
  app.setScenario(QStringLiteral("connected"));
  app.main().connectAction->trigger();
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls(), QStringList());
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].text,
           QStringLiteral("Several receivers are attached: choose one in Device \u25B8 Receiver, then Connect."));
  QVERIFY(menuConnected(app, false));

  // Choosing an item checks it and sets the status, without a Connect.
  receiverItem(app, QStringLiteral("RX456"))->trigger();
  QCOMPARE(receiverItems(app), (QStringList{"RX123 (GNSS_RX, device)", "RX456 (GNSS_RX, device) [x]"}));
  QCOMPARE(app.main().statusText(), QStringLiteral("RX456 (GNSS_RX) attached: Device \u25B8 Connect"));
  app.main().connectAction->trigger();
  QVERIFY(app.sync());
  // With more than one receiver listed, every call carries "-s" and the chosen serial.
  QCOMPARE(app.toolCalls(), (QStringList{"-s RX456 kill-server", "-s RX456 start-server", "-s RX456 get-state",
                                         "-s RX456 get-serialno"}));
  QCOMPARE(app.main().statusText(), QStringLiteral("Connected: RX456 (GNSS_RX)"));
  QVERIFY(menuConnected(app, true));

  // Choosing the other one ends the connection to the first.
  receiverItem(app, QStringLiteral("RX123"))->trigger();
  QVERIFY(menuConnected(app, false));
  QCOMPARE(app.main().statusText(), QStringLiteral("RX123 (GNSS_RX) attached: Device \u25B8 Connect"));
}

// Once a receiver is chosen from several, every adb and fastboot call carries its serial.
void TestReceivers::severalReceiversGetSerialOnEveryLine() {
  AppFixture app(withFakeServer());
  app.adbServer().setDevices(kRx123 + kRx456);
  QVERIFY(statusBecomes(app, QStringLiteral("2 receivers attached: choose one in Device \u25B8 Receiver")));
  receiverItem(app, QStringLiteral("RX456"))->trigger();
  app.setScenario(QStringLiteral("connected"));
  app.main().connectAction->trigger();
  QVERIFY(app.sync());
  app.clearToolCalls();

  // The catalogue.
  app.main().deviceAction(device::DeviceCommand::StopStartup)->trigger();
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls(),
           (QStringList{"-s RX456 shell killall -9 startntrip.sh", "-s RX456 shell killall -9 ntripclient",
                        "-s RX456 shell killall -9 ntripserver"}));
  // The command box records the full command line, tool path and serial included.
  QVERIFY(app.main().commandBox->findText(QStringLiteral("adbtool/adb -s RX456 shell killall -9 ntripserver")) >= 0);

  // The NTRIP deployment.
  app.clearToolCalls();
  // A zero-delay timer, so the click runs from the event loop after the trigger below has opened
  // the NTRIP dialog.
  QTimer::singleShot(0, &app.ntrip(), [&] { app.ntrip().okButton->click(); });
  app.main().roverAction->trigger();
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls(),
           (QStringList{"-s RX456 shell mount -o remount,rw /", "-s RX456 push startntrip.sh /vendor/app/",
                        "-s RX456 shell chmod 755 /vendor/app/startntrip.sh", "-s RX456 reboot"}));

  // The flash dialog: adb's reboot into the bootloader, fastboot's lines.
  app.adbServer().setDevices(kRx123 + kRx456);
  QVERIFY(statusBecomes(app, QStringLiteral("Connected: RX456 (GNSS_RX)")));
  app.clearToolCalls();
  QString boot = imageFile(app, QStringLiteral("image/boot.img"));
  runDialog(app, [&] {
    app.flash().partitionBoxes[0]->setChecked(true);
    app.flash().imageEdits[0]->setText(boot);
    app.flash().downloadButton->click();
    QVERIFY(waitForSequence(app));
    app.flash().okButton->click();
  });
  // Every call sent during the dialog, in order: adb's reboot into the bootloader first,
  // fastboot's reboot last.
  QStringList calls = callsAfterSync(app);
  QVERIFY2(!calls.isEmpty(), "nothing was sent");
  QCOMPARE(calls.first(), QStringLiteral("-s RX456 reboot bootloader"));
  QCOMPARE(calls.last(), QStringLiteral("fastboot -s RX456 reboot"));
  QVERIFY2(calls.contains(QStringLiteral("fastboot -s RX456 flash boot ") + boot), qPrintable(calls.join(" | ")));
  // No call may go out without the serial, whether to adb or to fastboot.
  for (QString const &call : calls)
    QVERIFY2(call.startsWith("-s RX456 ") || call.startsWith("fastboot -s RX456 "), qPrintable(call));
}

// After the list drops to one receiver, calls lose their "-s" even though RX123 was chosen from
// two.
void TestReceivers::oneReceiverLinesUnchanged() {
  AppFixture app(withFakeServer());
  app.adbServer().setDevices(kRx123 + kRx456);
  QVERIFY(statusBecomes(app, QStringLiteral("2 receivers attached: choose one in Device \u25B8 Receiver")));
  receiverItem(app, QStringLiteral("RX123"))->trigger();
  app.setScenario(QStringLiteral("connected"));
  app.main().connectAction->trigger();
  QVERIFY(app.sync());
  // RX456 is unplugged: one receiver left, and the lines are what they always were.
  app.adbServer().setDevices(kRx123);
  // Waits for the submenu to shrink to one item, so the list change has been seen before Logcat is
  // triggered.
  QVERIFY(QTest::qWaitFor([&] { return receiverItems(app).size() == 1; }, kWait * testSlowdown()));
  app.clearToolCalls();
  app.main().deviceAction(device::DeviceCommand::Logcat)->trigger();
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls(), QStringList{"shell dmesg"});
  QVERIFY(app.main().commandBox->findText(QStringLiteral("adbtool/adb shell dmesg")) >= 0);
}

void TestReceivers::serverDiesAndComesBack() {
  AppFixture app(withFakeServer());
  QVERIFY(connectToRx123(app));
  // Kept so that the server can listen again on the same port below.
  quint16 port = app.adbServer().port();
  app.adbServer().stop();
  // The console's words decide meanwhile; the state stands, and the status bar says why.
  QVERIFY(statusBecomes(app, QStringLiteral("Connected")));
  QVERIFY(menuConnected(app, true));
  QStringList shown;
  // Only visible labels count; either message is accepted, depending on how the server's loss was
  // seen.
  for (QLabel *label : app.main().statusBar()->findChildren<QLabel *>())
    if (!label->isHidden())
      shown << label->text();
  QStringList const problems{QStringLiteral("The adb server went away"),
                             QStringLiteral("No adb server answers on port %1").arg(port)};
  QVERIFY2(shown.contains(problems[0]) || shown.contains(problems[1]), qPrintable(shown.join(" | ")));

  // Once the server answers again, the status regains the serial and model.
  QVERIFY(app.adbServer().listen(port));
  QVERIFY(statusBecomes(app, QStringLiteral("Connected: RX123 (GNSS_RX)")));
  QVERIFY(menuConnected(app, true));
}

void TestReceivers::flashDialogShowsFastbootReceiver() {
  AppFixture app(withFakeServer());
  QVERIFY(connectToRx123(app));
  QStringList labels;
  // The first label is read as the dialog opens, before any fastboot file exists.
  runDialog(app, [&] {
    labels << app.flash().receiverLabel->text();
    // The receiver leaves adb for its bootloader.
    app.adbServer().setDevices("");
    // The file stands for fastboot's own device list, as the fake tool reads it.
    app.writeToolFile(QStringLiteral("fastboot-devices"), "RX123                  fastboot usb:1-1\n");
    QVERIFY(QTest::qWaitFor([&] { return app.flash().receiverLabel->text() == "RX123 is in fastboot mode"; },
                            kWait * testSlowdown()));
    labels << app.main().statusText();
  });
  QCOMPARE(labels, (QStringList{"No receiver in fastboot mode", "RX123 is in fastboot mode"}));
  // Nothing of the poll reached the console.
  QVERIFY(!app.pane().contains(QStringLiteral("devices -l")));
  QVERIFY(!app.toolCalls().join(" ").contains(QStringLiteral("devices -l")));
}

void TestReceivers::flashDialogPollsOnlyWhileIdle() {
  AppFixture app(withFakeServer());
  QVERIFY(connectToRx123(app));
  // Each poll adds one line to polls.log; a missing file counts as no polls.
  auto polls = [&] {
    QFile log(app.path(QStringLiteral("adbtool/polls.log")));
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
  };
  QString boot = imageFile(app, QStringLiteral("image/boot.img"));
  app.writeToolFile(QStringLiteral("flash-delay"), "3");
  int beforeSequence = 0, afterSequence = 0;
  runDialog(app, [&] {
    // Waits for two polls, so polling is known to be running before the sequence starts.
    QVERIFY(QTest::qWaitFor([&] { return polls() >= 2; }, kWait * testSlowdown()));
    app.flash().partitionBoxes[0]->setChecked(true);
    app.flash().imageEdits[0]->setText(boot);
    app.flash().downloadButton->click();
    beforeSequence = polls();
    QVERIFY(waitForSequence(app));
    afterSequence = polls();
  });
  // A poll already under way may end; none starts while the sequence runs (several seconds).
  QVERIFY2(afterSequence - beforeSequence <= 1,
           qPrintable(QStringLiteral("%1 -> %2").arg(beforeSequence).arg(afterSequence)));
  // A poll begun as the dialog closed may still be recorded; none begins later.
  QTest::qWait(300);
  // Read 300 ms after closing; the 1500 ms that follow must add no poll.
  int closed = polls();
  QTest::qWait(1500);
  QCOMPARE(polls(), closed);
}

void TestReceivers::openMenuChangesOnlyWhatChanged() {
  AppFixture app(withFakeServer());
  // A thousand items make a relaid-out menu costly, which is why changes are counted, not just
  // checked.
  int const count = 1000;
  app.adbServer().setDevices(bench(count));
  QVERIFY2(statusBecomes(app, QStringLiteral("%1 receivers attached: choose one in Device \u25B8 Receiver").arg(count)),
           qPrintable(app.main().statusText()));
  // Each receiver has one item, and the placeholder is gone.
  QCOMPARE(app.main().receiverMenu->actions().size(), count);
  app.main().show();
  QVERIFY(QTest::qWaitForWindowExposed(&app.main()));
  app.main().receiverMenu->popup(app.main().geometry().center());
  QVERIFY(QTest::qWaitForWindowExposed(app.main().receiverMenu));
  MenuEvents events;
  // Installed only after the menu is shown, so building the list for the first time is not
  // counted.
  app.main().receiverMenu->installEventFilter(&events);

  // The same list again: nothing is touched.
  app.adbServer().setDevices(bench(count));
  // A same list must add, change and remove no item.
  QTest::qWait(300);
  QCOMPARE(events.count, 0);

  // One receiver reboots: its item alone changes, and the open menu stays open.
  app.adbServer().setDevices(bench(count, {{500, "offline"}}));
  QTRY_COMPARE(receiverItem(app, QStringLiteral("RX0500"))->text(), QStringLiteral("RX0500 (GNSS_RX, offline)"));
  // Exactly one ActionChanged, for RX0500's item alone.
  QCOMPARE(events.count, 1);
  // One is unplugged, and another plugged in.
  events.count = 0;
  QByteArray fewer = bench(count, {{500, "offline"}});
  // Cuts from the start of "RX0007" up to "RX0008", removing that whole line with its newline.
  fewer.replace(fewer.indexOf("RX0007"), fewer.indexOf("RX0008") - fewer.indexOf("RX0007"), "");
  app.adbServer().setDevices(fewer + "RX9999 device model:GNSS_RX transport_id:9999\n");
  QTRY_VERIFY(receiverItem(app, QStringLiteral("RX9999")));
  QVERIFY(!receiverItem(app, QStringLiteral("RX0007")));
  // One ActionRemoved and one ActionAdded: the rest of the items are left untouched.
  QCOMPARE(events.count, 2);
  QVERIFY(app.main().receiverMenu->isVisible());
  QStringList items = receiverItems(app);
  QCOMPARE(items.size(), count);
  // RX0007 gone, so RX0006 and RX0008 sit next to each other, at indexes 6 and 7.
  QCOMPARE(items.mid(6, 2), (QStringList{"RX0006 (GNSS_RX, device)", "RX0008 (GNSS_RX, device)"}));
  // A newly listed receiver is added at the end, not in order of serial.
  QCOMPARE(items.last(), QStringLiteral("RX9999 (GNSS_RX, device)"));
  // Choosing works as ever.
  receiverItem(app, QStringLiteral("RX0300"))->trigger();
  QCOMPARE(app.main().statusText(), QStringLiteral("RX0300 (GNSS_RX) attached: Device \u25B8 Connect"));
  // RX0300 was at index 300; with RX0007 removed above it, it is now at index 299.
  QCOMPARE(receiverItems(app).value(299), QStringLiteral("RX0300 (GNSS_RX, device) [x]"));

  // Receivers adb may not open, all under the same made-up serial, come and go like any other.
  QByteArray const unknown = "????????????  no permissions (user in plugdev group; are your udev rules wrong?)\n";
  // Two identical lines under one serial give two items: 2 + 3 = 5, then 4, then 3 as each goes.
  app.adbServer().setDevices(unknown + unknown + bench(3));
  QTRY_COMPARE(receiverItems(app).size(), 5);
  app.adbServer().setDevices(unknown + bench(3));
  QTRY_COMPARE(receiverItems(app).size(), 4);
  app.adbServer().setDevices(bench(3));
  QTRY_COMPARE(receiverItems(app).size(), 3);

  // The server gone: the list empties at once, the menu says so.
  app.main().receiverMenu->hide();
  app.adbServer().stop();
  // A stopped server empties the list, leaving only the placeholder item.
  QTRY_COMPARE_WITH_TIMEOUT(receiverItems(app).size(), 1, kWait * testSlowdown());
}

// Builds the application the fixture's windows need and runs every private slot above.
QTEST_MAIN(TestReceivers)
#include "tst_receivers.moc"
