// The bench's plain functions: the receivers listed from the tools' long listings, the "-s" each
// ticked receiver gets (and the refusals), and the summary line.
#include "core/flash/bench_receivers.h"

#include <QStringList>
#include <QTest>

using benchflash::Receiver;
using benchflash::System;

// Declaring System as a metatype lets it serve as a column of the data-driven selectors test.
Q_DECLARE_METATYPE(System)

namespace {

// The view points into the QByteArray without copying it, so it is valid only while those bytes
// are alive.
std::string_view view(QByteArray const &bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

// As `adb devices -l` prints them for a bench of four, one of them still starting.
QByteArray const kAdbDevices = "* daemon not running; starting now at tcp:5037\n"
                               "* daemon started successfully\n"
                               "List of devices attached\n"
                               "RX00000001             device usb:1-4.1 product:rx3 model:GNSS_RX device:rx3 "
                               "transport_id:1\n"
                               "0123456789ABCDEF       device usb:1-4.2 product:rx3 model:GNSS_RX device:rx3 "
                               "transport_id:2\n"
                               "RX00000003             unauthorized usb:1-4.3 transport_id:3\n"
                               "\n";

// As `fastboot devices -l` prints them: serial, state, USB path.
QByteArray const kFastbootDevices = "0123456789ABCDEF       fastboot usb:1-4.4\n"
                                    "RX00000005             fastboot usb:1-4.5\n";

// An empty usb means the tools printed no USB path for this receiver, and that is the case the
// refusals about missing paths depend on.
Receiver receiver(char const *serial, char const *usb = "", bool fastboot = false) {
  return {serial, "GNSS_RX", usb, fastboot};
}

} // namespace

class TestBenchReceivers : public QObject {
  Q_OBJECT

private slots:
  void listedReceivers();
  void selectors_data();
  void selectors();
  void matching_data();
  void matching();
  void summary_data();
  void summary();
};

void TestBenchReceivers::listedReceivers() {
  // The daemon notices, the header and the trailing blank line must all be skipped, leaving the
  // three receiver lines.
  device::adbhost::DeviceList adb = benchflash::parseAdbDevices(view(kAdbDevices));
  QCOMPARE(QString::fromStdString(adb.error), QString());
  QCOMPARE(adb.devices.size(), std::size_t(3));
  device::adbhost::DeviceList fastboot = device::adbhost::parseDeviceList(view(kFastbootDevices));
  QCOMPARE(QString::fromStdString(fastboot.error), QString());
  // Receivers in adb come first, then those in fastboot, each in listing order, so the serial
  // 0123456789ABCDEF appears twice, once from each tool.
  std::vector<Receiver> listed = benchflash::flashableReceivers(adb.devices, fastboot.devices);
  // The unauthorized one cannot be sent to its bootloader; fastboot names no model.
  std::vector<Receiver> expected = {{"RX00000001", "GNSS_RX", "1-4.1", false},
                                    {"0123456789ABCDEF", "GNSS_RX", "1-4.2", false},
                                    {"0123456789ABCDEF", "", "1-4.4", true},
                                    {"RX00000005", "", "1-4.5", true}};
  QCOMPARE(listed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    QVERIFY2(listed[i] == expected[i], listed[i].serial.c_str());
  // The product stands in where the server gives no model.
  device::adbhost::DeviceList product = device::adbhost::parseDeviceList("RX9 device product:rx3\n");
  QCOMPARE(benchflash::flashableReceivers(product.devices, {}).front().model, std::string("rx3"));
}

void TestBenchReceivers::selectors_data() {
  QTest::addColumn<std::vector<Receiver>>("listed");
  QTest::addColumn<QList<int>>("ticked");
  QTest::addColumn<System>("system");
  QTest::addColumn<QStringList>("selectors");
  QTest::addColumn<QString>("refusal");
  // RX3 has no USB path, but because every serial differs, the serial alone is enough to select
  // it.
  std::vector<Receiver> distinct = {receiver("RX1", "1-4.1"), receiver("RX2", "1-4.2"), receiver("RX3")};
  std::vector<Receiver> shared = {receiver("0123456789ABCDEF", "1-4.1"), receiver("RX2", "1-4.2"),
                                  receiver("0123456789ABCDEF", "1-4.3", true)};
  // Receivers are named RX1, RX2 and so on by their position in the list, which is why the
  // refusals below call the first and third of the shared list RX1 and RX3.
  QTest::newRow("distinct serials") << distinct << QList<int>{0, 1, 2} << System::Linux
                                    << QStringList{"RX1", "RX2", "RX3"} << "";
  QTest::newRow("distinct serials, Windows")
      << distinct << QList<int>{2, 0} << System::Windows << QStringList{"RX3", "RX1"} << "";
  QTest::newRow("shared serial: USB paths")
      << shared << QList<int>{0, 1, 2} << System::Linux << QStringList{"usb:1-4.1", "RX2", "usb:1-4.3"} << "";
  // fastboot -s with the serial alone would reach whichever of the two it finds first.
  QTest::newRow("shared with an unticked one")
      << shared << QList<int>{2} << System::Linux << QStringList{"usb:1-4.3"} << "";
  QTest::newRow("shared serial refused on Windows")
      << shared << QList<int>{0, 1, 2} << System::Windows << QStringList{}
      << "RX1 and RX3 both report the serial 0123456789ABCDEF. On Windows fastboot selects a receiver by its "
         "serial only, so it cannot tell them apart: flash them one at a time, each alone on the PC.";
  // Ticking only one of the two still leads to a refusal on Windows, because the unticked receiver
  // with the same serial would still be reachable by that serial.
  QTest::newRow("shared with an unticked one, Windows")
      << shared << QList<int>{0} << System::Windows << QStringList{} << QString("RX1 and RX3 both report");
  std::vector<Receiver> noPath = {receiver("0123456789ABCDEF", "1-4.1"), receiver("0123456789ABCDEF"),
                                  receiver("0123456789ABCDEF", "1-4.3")};
  // A single receiver without a USB path makes the shared serial impossible to tell apart, even
  // when just one of them is ticked.
  QTest::newRow("shared serial, a path missing")
      << noPath << QList<int>{0} << System::Linux << QStringList{}
      << "RX1, RX2 and RX3 all report the serial 0123456789ABCDEF, and the tools printed no USB path to tell "
         "them apart: flash them one at a time.";
  // With nothing ticked there is nothing to select and nothing to refuse, even on Windows with
  // shared serials.
  QTest::newRow("none ticked") << shared << QList<int>{} << System::Windows << QStringList{} << "";
}

void TestBenchReceivers::selectors() {
  QFETCH(std::vector<Receiver>, listed);
  QFETCH(QList<int>, ticked);
  QFETCH(System, system);
  QFETCH(QStringList, selectors);
  QFETCH(QString, refusal);
  std::vector<std::size_t> indices(ticked.begin(), ticked.end());
  benchflash::Selection selection = benchflash::chooseSelectors(listed, indices, system);
  QStringList chosen;
  for (std::string const &selector : selection.selectors)
    chosen.append(QString::fromStdString(selector));
  // Only the start of the refusal is compared; the next check stops an empty expected refusal from
  // matching every text, since any string starts with "".
  QVERIFY2(QString::fromStdString(selection.refusal).startsWith(refusal), selection.refusal.c_str());
  QCOMPARE(selection.refusal.empty(), refusal.isEmpty());
  QCOMPARE(chosen, selectors);
}

void TestBenchReceivers::matching_data() {
  QTest::addColumn<QString>("selector");
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<bool>("selected");
  QTest::newRow("serial") << "RX5" << QByteArray("RX5 fastboot usb:1-4.5") << true;
  // Serials are matched as whole words: RX5 does not select RX50, and likewise usb:1-4.2 does not
  // select usb:1-4.20.
  QTest::newRow("other serial") << "RX5" << QByteArray("RX50 fastboot usb:1-4.5") << false;
  QTest::newRow("USB path") << "usb:1-4.2" << QByteArray("0123456789ABCDEF fastboot usb:1-4.2") << true;
  QTest::newRow("other USB path") << "usb:1-4.2" << QByteArray("0123456789ABCDEF fastboot usb:1-4.20") << false;
  QTest::newRow("no USB path printed") << "usb:1-4.2" << QByteArray("0123456789ABCDEF fastboot") << false;
}

void TestBenchReceivers::matching() {
  QFETCH(QString, selector);
  QFETCH(QByteArray, line);
  QFETCH(bool, selected);
  device::adbhost::DeviceList list = device::adbhost::parseDeviceList(view(line));
  QCOMPARE(list.devices.size(), std::size_t(1));
  QCOMPARE(benchflash::selects(selector.toStdString(), list.devices.front()), selected);
}

void TestBenchReceivers::summary_data() {
  QTest::addColumn<QStringList>("verdicts");
  QTest::addColumn<long long>("ms");
  QTest::addColumn<QString>("summary");
  // The summary gives the receivers marked done out of all of them, the elapsed time, then each
  // one that was not flashed with its verdict: 161400 ms is 161 s, shown as 2:41.
  QTest::newRow("one failed") << QStringList{"done", "failed: FAILED (remote: 'partition table doesn't exist')", "done",
                                             "done"}
                              << 161'400LL
                              << "3 of 4 receivers flashed in 2:41; RX2 failed: FAILED (remote: 'partition table "
                                 "doesn't exist')";
  // 59999 ms is cut down to 0:59 rather than rounded up to 1:00, and 3723000 ms becomes 1:02:03
  // once an hour is reached.
  QTest::newRow("all done") << QStringList{"done", "done"} << 59'999LL << "2 of 2 receivers flashed in 0:59";
  QTest::newRow("several not flashed")
      << QStringList{"stopped after boot", "done", "did not appear in fastboot mode within 60 s"} << 3'723'000LL
      << "1 of 3 receivers flashed in 1:02:03; RX1 stopped after boot; RX3 did not appear in fastboot mode within "
         "60 s";
  QTest::newRow("one receiver") << QStringList{"done"} << 5'000LL << "1 of 1 receiver flashed in 0:05";
}

void TestBenchReceivers::summary() {
  QFETCH(QStringList, verdicts);
  QFETCH(long long, ms);
  QFETCH(QString, summary);
  std::vector<benchflash::Outcome> outcomes;
  for (qsizetype i = 0; i < verdicts.size(); ++i)
    outcomes.push_back({benchflash::receiverName(std::size_t(i)), verdicts[i] == "done", verdicts[i].toStdString()});
  QCOMPARE(QString::fromStdString(benchflash::benchSummary(outcomes, ms)), summary);
}

QTEST_GUILESS_MAIN(TestBenchReceivers)
#include "tst_bench_receivers.moc"
