// The flash dialog before a bench of fixture receivers: the adb server's list (the fake server)
// and fastboot's (the bench fixture) give the rows; several ticked are flashed at once, each row
// with its verdict, the summary in the dialog and the pane; closing asks first; OK reboots each
// receiver that was flashed.
#include "flash/receiver_table.h"

#include "bench_rig.h"
#include "flash_dialog_driver.h"

#include "core/console/console.h"
#include "core/device/device_link.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// What the adb server lists for the receivers of kBenchReceivers attached in device state.
QByteArray const kAdbList =
    "RXSLOW02               device usb:1-4.2 product:rx3 model:GNSS_RX device:rx3 transport_id:1\n"
    "RXNEVER4               device usb:1-4.4 product:rx3 model:GNSS_RX device:rx3 transport_id:2\n"
    "0123456789ABCDEF       device usb:1-4.6 product:rx3 model:GNSS_RX device:rx3 "
    "transport_id:3\n";

// Options with the fake adb server on, which supplies the device-state rows (kAdbList) while the
// bench fixture fastboot supplies the fastboot-mode ones.
AppFixture::Options withFakeServer() {
  AppFixture::Options options;
  options.fakeAdbServer = true;
  return options;
}

// Collects one column's text from every top-level row, in row order; an empty table gives an empty
// list.
QStringList column(ReceiverTable const &table, int column) {
  QStringList made;
  for (int i = 0; i < table.topLevelItemCount(); ++i)
    made.append(table.topLevelItem(i)->text(column));
  return made;
}

// Ticks all three partitions and gives each its rig image; rig.images is built in boot, system,
// user order, so index i must stay in step with the dialog's partition i.
void tickImages(AppFixture &app, BenchRig const &rig) {
  for (std::size_t i = 0; i < 3; ++i) {
    app.flash().partitionBoxes[i]->setChecked(true);
    app.flash().imageEdits[i]->setText(QString::fromStdString(rig.images[i]));
  }
}

} // namespace

class TestFlashBenchDialog : public QObject {
  Q_OBJECT

private slots:
  void flashesTheBench();
  void oneTickedGoesThroughTheConsole();
  void closingAsksFirst();
};

// Passing app.path(QString()) as the rig's folder puts the fixture tools and their calls.log in
// the folder the app works in, which is where app.toolCalls() later reads the reboot lines.
void TestFlashBenchDialog::flashesTheBench() {
  AppFixture app(withFakeServer());
  BenchRig rig(kBenchReceivers, app.path(QString()));
  rig.write(QStringLiteral("slow-delay"), "0.5");
  app.adbServer().setDevices(kAdbList);
  app.flash().benchRoundMs = 200;
  // The same scaled seconds feed benchAppearMs and the expected "never" verdict; with a slowdown
  // of 1 that is 3000 ms and "within 3 s", so change both together.
  int const appear = 3 * testSlowdown();
  app.flash().benchAppearMs = appear * 1000;
  ReceiverTable &table = *app.flash().receiverTable;
  QStringList verdicts, serials, paths, states, readCells;
  QString summary;
  runDialog(app, [&] {
    // Seven rows: the three device-state receivers from the fake server plus the four
    // fastboot-mode ones from the fixture.
    QVERIFY(QTest::qWaitFor([&] { return table.topLevelItemCount() == 7; }, 10000 * testSlowdown()));
    QVERIFY(table.isVisible());
    serials = column(table, ReceiverTable::Serial);
    paths = column(table, ReceiverTable::UsbPath);
    states = column(table, ReceiverTable::State);
    // Ticked from the keyboard, the focus on a row's serial: Space ticks the row, Down moves on.
    table.setFocus();
    table.setCurrentItem(table.topLevelItem(0), ReceiverTable::Serial);
    // Space then Down once per row ticks all seven in turn, so ticked() must then hold seven
    // indices.
    for (int i = 0; i < table.topLevelItemCount(); ++i) {
      QTest::keyClick(&table, Qt::Key_Space);
      QTest::keyClick(&table, Qt::Key_Down);
    }
    QCOMPARE(table.ticked().size(), std::size_t(7));
    tickImages(app, rig);
    app.flash().downloadButton->click();
    // While the sequence runs, OK stays disabled so the dialog cannot be accepted mid-flash.
    QVERIFY(app.flash().isFlashing());
    QVERIFY(!app.flash().okButton->isEnabled());
    QVERIFY(waitForSequence(app, 60));
    verdicts = column(table, ReceiverTable::Verdict);
    summary = app.flash().activityLabel->text();
    // A screen reader reads each cell with its column's name, and the bars and buttons by name.
    QAccessibleInterface *cells = QAccessible::queryAccessibleInterface(&table);
    QVERIFY(cells && cells->tableInterface());
    auto cellText = [&](int row, int column) {
      QAccessibleInterface *cell = cells->tableInterface()->cellAt(row, column);
      return cell ? cell->text(QAccessible::Name) : QString();
    };
    // Rows 0, 2 and 4 cover a done verdict, the model cell and a failed verdict; each name must
    // carry its column's header before the value.
    readCells = {cellText(0, ReceiverTable::Serial), cellText(0, ReceiverTable::Verdict),
                 cellText(2, ReceiverTable::Model), cellText(4, ReceiverTable::Verdict)};
    // The progress bar is an item widget in the Progress column, not cell text, so it is read by
    // its accessible name.
    QWidget *bar = table.itemWidget(table.topLevelItem(1), ReceiverTable::Progress);
    QVERIFY(bar);
    readCells << bar->accessibleName();
    app.flash().okButton->click();
  });
  // Rows come device-state first in the server's order, then fastboot-mode in the receivers file's
  // order; hence RXNEVER4 is RX2 and RXFAIL03 is RX5 here, unlike the bench-only test.
  QCOMPARE(column(table, ReceiverTable::Name), (QStringList{"RX1", "RX2", "RX3", "RX4", "RX5", "RX6", "RX7"}));
  QCOMPARE(serials, (QStringList{"RXSLOW02", "RXNEVER4", "0123456789ABCDEF", "RXFAST01", "RXFAIL03", "0123456789ABCDEF",
                                 "RXUNPLG7"}));
  QCOMPARE(paths, (QStringList{"1-4.2", "1-4.4", "1-4.6", "1-4.1", "1-4.3", "1-4.5", "1-4.7"}));
  QCOMPARE(states, (QStringList{"device", "device", "device", "fastboot", "fastboot", "fastboot", "fastboot"}));
  QString const never = QStringLiteral("did not appear in fastboot mode within %1 s").arg(appear);
  QCOMPARE(verdicts,
           (QStringList{"done", never, "done", "done", "failed: FAILED (remote: 'partition table doesn't exist')",
                        "done", "failed: FAILED (Write to device failed (No such device))"}));
  QCOMPARE(readCells,
           (QStringList{"Serial: RXSLOW02", "Verdict: done", "Model: GNSS_RX",
                        "Verdict: failed: FAILED (remote: 'partition table doesn't exist')", "RX2 progress"}));
  // The summary names the failures in row order: RX2, then RX5, then RX7.
  QRegularExpression expected(
      QStringLiteral("^4 of 7 receivers flashed in \\d+:\\d\\d; RX2 ") + never +
      QStringLiteral("; RX5 failed: FAILED \\(remote: 'partition table doesn't exist'\\); RX7 failed: FAILED "
                     "\\(Write to device failed \\(No such device\\)\\)$"));
  QVERIFY2(expected.match(summary).hasMatch(), qPrintable(summary));
  QVERIFY(app.waitForPane(summary));
  QVERIFY(app.waitForPane(QStringLiteral("RX5 (RXFAIL03):")));
  // OK sends each flashed receiver, and only those, out of fastboot mode.
  QVERIFY(QTest::qWaitFor(
      [&] {
        return app.toolCalls().filter(QRegularExpression(QStringLiteral("^fastboot -s \\S+ reboot$"))).size() == 4;
      },
      5000 * testSlowdown()));
  // Matching any line ending in " reboot" also catches a reboot sent to an unflashed receiver,
  // while "adb reboot bootloader" lines end otherwise and stay out; sorting removes the order in
  // which the parallel reboots landed.
  QStringList reboots = app.toolCalls().filter(QRegularExpression(QStringLiteral(" reboot$")));
  reboots.sort();
  QCOMPARE(reboots, (QStringList{"fastboot -s RXFAST01 reboot", "fastboot -s RXSLOW02 reboot",
                                 "fastboot -s usb:1-4.5 reboot", "fastboot -s usb:1-4.6 reboot"}));
}

// A receiver chosen and connected beforehand is the only one ticked when the dialog opens, and a
// single tick is flashed through the console rather than the bench.
void TestFlashBenchDialog::oneTickedGoesThroughTheConsole() {
  AppFixture app(withFakeServer());
  BenchRig rig("RXA10021 1-4.1 device fast\nRXA10022 1-4.2 device fast\n", app.path(QString()));
  app.adbServer().setDevices("RXA10021               device usb:1-4.1 product:rx3 model:GNSS_RX transport_id:1\n"
                             "RXA10022               device usb:1-4.2 product:rx3 model:GNSS_RX transport_id:2\n");
  // Both receivers must be listed before one can be selected by serial.
  QVERIFY(QTest::qWaitFor([&] { return app.device().receivers().size() == 2; }, 5000 * testSlowdown()));
  app.device().selectReceiver("RXA10022");
  app.device().connectDevice();
  QVERIFY(QTest::qWaitFor([&] { return app.device().isConnected(); }, 5000 * testSlowdown()));
  ReceiverTable &table = *app.flash().receiverTable;
  std::vector<std::size_t> ticked;
  QStringList activity;
  runDialog(app, [&] {
    QVERIFY(QTest::qWaitFor([&] { return table.topLevelItemCount() == 2; }, 10000 * testSlowdown()));
    ticked = table.ticked();
    app.flash().partitionBoxes[0]->setChecked(true);
    app.flash().imageEdits[0]->setText(QString::fromStdString(rig.images[0]));
    app.flash().downloadButton->click();
    QVERIFY(waitForSequence(app, 30));
    activity.append(app.flash().progressLabel->text());
  });
  // The chosen receiver is ticked at first, and alone it is flashed as ever: the console's check
  // rounds, then its flash line, each with its -s.
  QCOMPARE(ticked, std::vector<std::size_t>{1});
  // The console path reports on the progress label, exactly once, with its own wording.
  QCOMPARE(activity.filter(QRegularExpression(QStringLiteral("^flashing boot partition \\.+ done !$"))).size(), 1);
  // callsAfterSync first waits for the console's pending lines and drops the connection's adb
  // lines; keeping only fastboot leaves three check rounds and then the flash line.
  QStringList calls = callsAfterSync(app).filter(QRegularExpression(QStringLiteral("^fastboot ")));
  QCOMPARE(calls,
           (QStringList{"fastboot -s RXA10022 devices", "fastboot -s RXA10022 devices", "fastboot -s RXA10022 devices",
                        "fastboot -s RXA10022 flash boot " + QString::fromStdString(rig.images[0])}));
  // The console path leaves the bench's verdict cell empty.
  QVERIFY(table.topLevelItem(1)->text(ReceiverTable::Verdict).isEmpty());
}

void TestFlashBenchDialog::closingAsksFirst() {
  AppFixture app(withFakeServer());
  BenchRig rig("RXSLOW02 1-4.2 fastboot slow\nRXFAST01 1-4.1 fastboot fast\n", app.path(QString()));
  rig.write(QStringLiteral("slow-delay"), "1");
  app.flash().benchRoundMs = 200;
  ReceiverTable &table = *app.flash().receiverTable;
  bool stillOpen = false;
  int result = runDialog(app, [&] {
    QVERIFY(QTest::qWaitFor([&] { return table.topLevelItemCount() == 2; }, 10000 * testSlowdown()));
    for (int i = 0; i < 2; ++i)
      table.topLevelItem(i)->setCheckState(ReceiverTable::Name, Qt::Checked);
    tickImages(app, rig);
    app.flash().downloadButton->click();
    QVERIFY(QTest::qWaitFor(
        [&] {
          // Both rows must be inside the boot partition before closing, so that "stopped after
          // boot" is the outcome for each.
          return column(table, ReceiverTable::Step).filter(QRegularExpression("^(Sending|Writing) boot")).size() == 2;
        },
        10000 * testSlowdown()));
    // Cancel keeps it open and flashing; OK stops each after its partition and closes at the end.
    app.answers = {messages::Answer::Cancel, messages::Answer::Ok};
    app.flash().reject();
    // Sampled right after the cancelled close and checked once the modal loop has returned.
    stillOpen = app.flash().isVisible() && app.flash().isFlashing();
    app.flash().reject();
    // After Ok the dialog stays open until each receiver finishes its current partition; with a
    // one-second slow delay that takes a while, hence the 20 s wait.
    QVERIFY(app.flash().isVisible());
    QVERIFY(QTest::qWaitFor([&] { return !app.flash().isVisible(); }, 20000 * testSlowdown()));
  });
  QVERIFY(stillOpen);
  QCOMPARE(result, int(QDialog::Rejected));
  // One box per close attempt, the first being the question about receivers still flashing.
  QCOMPARE(app.boxes.size(), 2);
  QVERIFY(app.boxes[0].text.startsWith(QLatin1String("Receivers are still being flashed.")));
  // Neither receiver reaches system or user, so both end stopped after boot.
  QCOMPARE(column(table, ReceiverTable::Verdict), (QStringList{"stopped after boot", "stopped after boot"}));
}

QTEST_MAIN(TestFlashBenchDialog)
#include "tst_flash_bench_dialog.moc"
