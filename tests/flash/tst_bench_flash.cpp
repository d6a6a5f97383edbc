// A bench of fixture receivers flashed at once, without the dialog: each receiver's verdict, the
// "-s" on every line the tools get, the summary, stopping one receiver or all after the partition
// under way, and the pane's log under a header per receiver.
#include "flash/bench_flash.h"

#include "bench_rig.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Run {
  explicit Run(BenchRig const &rig) : bench(rig.fastboot(), 100) {
    QObject::connect(&bench, &BenchFlash::paneText, [this](QString const &text) { pane.append(text); });
  }
  bool wait(int seconds = 30) {
    return QTest::qWaitFor([this] { return !bench.summary().isEmpty(); }, seconds * 1000 * testSlowdown());
  }
  QStringList verdicts() const {
    QStringList made;
    for (auto const &receiver : bench.receivers())
      made.append(receiver->verdict());
    return made;
  }

  BenchFlash bench;
  QStringList pane;
};

// The calls the fixture tools got for one selector, without the selector.
QStringList callsFor(BenchRig const &rig, QString const &selector) {
  QStringList made;
  for (QString const &call : rig.calls())
    if (call.contains(QStringLiteral(" -s ") + selector + QLatin1Char(' ')))
      made.append(call.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + call.section(QLatin1Char(' '), 3, 4));
  return made;
}

} // namespace

class TestBenchFlash : public QObject {
  Q_OBJECT

private slots:
  void wholeBench();
  void stopOneAfterBoot();
  void stopAllWhileAppearing();
  void longSendingIsWaitedFor();
  void serialChangedInTheBootloader();
};

void TestBenchFlash::wholeBench() {
  BenchRig rig;
  rig.write(QStringLiteral("slow-delay"), "0.6");
  Run run(rig);
  int const appear = 2 * testSlowdown();
  run.bench.start(rig.setups({true, true, true}, 200, appear * 1000));
  QVERIFY(run.bench.isRunning());
  QVERIFY(run.wait());
  QString const never = QStringLiteral("did not appear in fastboot mode within %1 s").arg(appear);
  QCOMPARE(run.verdicts(),
           (QStringList{"done", "done", "failed: FAILED (remote: 'partition table doesn't exist')", never, "done",
                        "done", "failed: FAILED (Write to device failed (No such device))"}));
  QRegularExpression summary(
      QStringLiteral("^4 of 7 receivers flashed in \\d+:\\d\\d; RX3 failed: FAILED \\(remote: 'partition table "
                     "doesn't exist'\\); RX4 ") +
      never + QStringLiteral("; RX7 failed: FAILED \\(Write to device failed \\(No such device\\)\\)$"));
  QVERIFY2(summary.match(run.bench.summary()).hasMatch(), qPrintable(run.bench.summary()));
  QCOMPARE(run.pane.last(), run.bench.summary());

  // Every line reaches its receiver alone, the two with one serial by their USB paths.
  for (QString const &call : rig.calls())
    if (!call.startsWith(QLatin1String("fastboot devices")))
      QVERIFY2(call.contains(QRegularExpression(QStringLiteral("^(adb|fastboot) -s \\S+ "))), qPrintable(call));
  QStringList const all = {"fastboot flash boot", "fastboot flash system", "fastboot flash usrfs"};
  QCOMPARE(callsFor(rig, QStringLiteral("RXFAST01")), all);
  QCOMPARE(callsFor(rig, QStringLiteral("RXSLOW02")), QStringList{"adb reboot bootloader"} + all);
  QCOMPARE(callsFor(rig, QStringLiteral("RXFAIL03")), all.mid(0, 2));
  QCOMPARE(callsFor(rig, QStringLiteral("RXNEVER4")), QStringList{"adb reboot bootloader"});
  QCOMPARE(callsFor(rig, QStringLiteral("usb:1-4.5")), all);
  QCOMPARE(callsFor(rig, QStringLiteral("usb:1-4.6")), QStringList{"adb reboot bootloader"} + all);
  QCOMPARE(callsFor(rig, QStringLiteral("0123456789ABCDEF")), QStringList());
  QCOMPARE(callsFor(rig, QStringLiteral("RXUNPLG7")), all.mid(0, 2));

  // The pane holds each receiver's lines under a header naming it.
  QString const log = run.pane.join(QLatin1Char('\n'));
  QVERIFY(log.contains(QRegularExpression(
      QStringLiteral("RX3 \\(RXFAIL03\\):\\n(Sending 'system'.*\\n)?Writing 'system' +FAILED \\(remote: 'partition"))));
  QVERIFY(
      log.contains(QRegularExpression(QStringLiteral("RX4 \\(RXNEVER4\\):\\n\\S+/adb -s RXNEVER4 reboot bootloader"))));

  // The rows end with what they did, their bars full only where all was flashed.
  QCOMPARE(run.bench.receivers()[0]->percent(), 100);
  QVERIFY(run.bench.receivers()[2]->percent() < 100);
  QCOMPARE(run.bench.receivers()[0]->activity(), QStringLiteral("done"));
}

void TestBenchFlash::stopOneAfterBoot() {
  BenchRig rig("RXFAST01 1-4.1 fastboot fast\nRXSLOW02 1-4.2 fastboot slow\n");
  rig.write(QStringLiteral("slow-delay"), "1");
  Run run(rig);
  run.bench.start(rig.setups());
  ReceiverFlash &slow = *run.bench.receivers()[1];
  // Asked while its boot partition is being written: the write goes on to its end.
  QVERIFY(QTest::qWaitFor([&] { return slow.activity().startsWith(QLatin1String("Writing boot")); }, 10000));
  slow.stopAfterThisPartition();
  QVERIFY(run.wait());
  QCOMPARE(run.verdicts(), (QStringList{"done", "stopped after boot"}));
  QCOMPARE(callsFor(rig, QStringLiteral("RXSLOW02")), QStringList{"fastboot flash boot"});
  QVERIFY(
      run.pane.join('\n').contains(QRegularExpression(QStringLiteral("RX2 \\(RXSLOW02\\):\\nWriting 'boot' +OKAY"))));
  QVERIFY2(run.bench.summary().startsWith(QLatin1String("1 of 2 receivers flashed in 0:0")),
           qPrintable(run.bench.summary()));
  QVERIFY(run.bench.summary().endsWith(QLatin1String("; RX2 stopped after boot")));
}

void TestBenchFlash::stopAllWhileAppearing() {
  BenchRig rig("RXNEVER4 1-4.4 device never\nRXSLOW02 1-4.2 fastboot slow\n");
  rig.write(QStringLiteral("slow-delay"), "0.5");
  Run run(rig);
  run.bench.start(rig.setups({true, true, false}, 200, 60000));
  QVERIFY(QTest::qWaitFor([&] { return run.bench.receivers()[1]->activity().startsWith("Writing boot"); }, 10000));
  QVERIFY(run.bench.receivers()[0]->activity().startsWith(QLatin1String("Waiting for the receiver in fastboot mode")));
  run.bench.stopAllAfterThisPartition();
  QVERIFY(run.wait());
  QCOMPARE(run.verdicts(), (QStringList{"stopped before flashing", "stopped after boot"}));
}

void TestBenchFlash::longSendingIsWaitedFor() {
  // Sending the boot image outlasts its ten rounds; once fastboot has begun, the step waits.
  BenchRig rig("RXSEND01 1-4.1 fastboot slowsend\nRXFAST02 1-4.2 fastboot fast\n");
  rig.write(QStringLiteral("slow-delay"), QByteArray::number(1.6 * testSlowdown()));
  Run run(rig);
  run.bench.start(rig.setups({true, false, false}, 100));
  QVERIFY(run.wait());
  QCOMPARE(run.verdicts(), (QStringList{"done", "done"}));
}

void TestBenchFlash::serialChangedInTheBootloader() {
  // Sent to its bootloader, it comes up at the same USB port as BLRXNEWS01: flashed by its path.
  BenchRig rig("RXNEWS01 1-4.1 device newserial\n");
  Run run(rig);
  run.bench.start(rig.setups({true, false, false}, 200, 5000 * testSlowdown()));
  QVERIFY(run.wait());
  QCOMPARE(run.verdicts(), QStringList{"done"});
  QCOMPARE(callsFor(rig, QStringLiteral("usb:1-4.1")), QStringList{"fastboot flash boot"});
  QVERIFY(run.pane.join('\n').contains(QLatin1String("in fastboot mode as BLRXNEWS01 at USB path 1-4.1")));
}

QTEST_GUILESS_MAIN(TestBenchFlash)
#include "tst_bench_flash.moc"
