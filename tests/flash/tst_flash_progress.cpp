// The flash progress as fastboot's steps move it: equal shares per partition, sending, writing and
// OKAY inside each (sparse) chunk, and the words under the bar.
#include "flash/flash_progress.h"

#include <QTest>

namespace {

// Builds one fastboot event for the progress object. By default there is no partition, chunk 0 of
// 0 (not sparse) and a kilobyte count of -1, which the Okay and Writing steps here keep.
device::FastbootEvent step(device::FastbootEvent::Kind kind, std::string partition = {}, int chunk = 0, int chunks = 0,
                           long long kilobytes = -1) {
  device::FastbootEvent event;
  event.kind = kind;
  event.partition = std::move(partition);
  event.chunk = chunk;
  event.chunks = chunks;
  event.kilobytes = kilobytes;
  return event;
}

using Kind = device::FastbootEvent::Kind;

} // namespace

class TestFlashProgress : public QObject {
  Q_OBJECT

private slots:
  void onePartition();
  void sparseChunksAndShares();
  void sizes_data();
  void sizes();
  void waiting();
};

// One partition traced step by step: Sending moves to 30, its own OKAY leaves 30, Writing moves to
// 85, and the write's OKAY reaches 100.
void TestFlashProgress::onePartition() {
  FlashProgress progress;
  progress.start(1);
  progress.beginPartition("boot");
  QCOMPARE(progress.percent(), 0);
  // 24576 kilobytes are shown as 25 MB, so megabytes are counted in thousands and rounded: 24.576
  // rounds to 25.
  QVERIFY(progress.take(step(Kind::Sending, "boot", 0, 0, 24576)));
  QCOMPARE(progress.percent(), 30);
  QCOMPARE(QString::fromStdString(progress.words()), QStringLiteral("Sending boot (25 MB)\u2026"));
  // The OKAY of the sending does not count as the write's.
  progress.take(step(Kind::Okay));
  QCOMPARE(progress.percent(), 30);
  progress.take(step(Kind::Writing, "boot"));
  QCOMPARE(progress.percent(), 85);
  QCOMPARE(QString::fromStdString(progress.words()), QStringLiteral("Writing boot\u2026"));
  progress.take(step(Kind::Okay));
  QCOMPARE(progress.percent(), 100);
}

// Two partitions each get an equal share of 50. Inside a sparse partition, each chunk gets an
// equal part of that share.
void TestFlashProgress::sparseChunksAndShares() {
  FlashProgress progress;
  progress.start(2);
  progress.beginPartition("boot");
  progress.endPartition();
  QCOMPARE(progress.percent(), 50);
  progress.beginPartition("system");
  progress.take(step(Kind::Sending, "system", 2, 4, 262140));
  // The words show the chunk's place and its size: 262140 KB is 262.14 MB, which rounds to 262.
  QCOMPARE(QString::fromStdString(progress.words()), QStringLiteral("Sending system (2 of 4, 262 MB)\u2026"));
  // Half the whole for boot, then a quarter of system's half per chunk: 50 + (1 + 0.3) / 4 * 50.
  QCOMPARE(progress.percent(), 66);
  progress.take(step(Kind::Writing, "system"));
  progress.take(step(Kind::Okay));
  // The write of chunk 2 has finished: 50 + 2 / 4 × 50 = 75.
  QCOMPARE(progress.percent(), 75);
  progress.take(step(Kind::Sending, "system", 4, 4));
  progress.take(step(Kind::Writing, "system"));
  progress.take(step(Kind::Okay));
  // The fourth chunk's OKAY completes system's half.
  QCOMPARE(progress.percent(), 100);
}

// Sizes go from KB to MB to GB in steps of a thousand. 1200000 KB is 1.2 GB, shown with one
// decimal.
void TestFlashProgress::sizes_data() {
  QTest::addColumn<qlonglong>("kilobytes");
  QTest::addColumn<QString>("words");
  QTest::newRow("kilobytes") << 4LL << "4 KB";
  QTest::newRow("megabytes, rounded") << 262140LL << "262 MB";
  QTest::newRow("gigabytes") << 1200000LL << "1.2 GB";
}

void TestFlashProgress::sizes() {
  QFETCH(qlonglong, kilobytes);
  QFETCH(QString, words);
  QCOMPARE(QString::fromStdString(sizeInWords(kilobytes)), words);
}

// The seconds given to waiting are shown as minutes and seconds: 75 s reads 1:15.
void TestFlashProgress::waiting() {
  FlashProgress progress;
  progress.start(1);
  progress.beginPartition("boot");
  progress.waiting(75);
  QCOMPARE(QString::fromStdString(progress.words()),
           QStringLiteral("Waiting for the receiver in fastboot mode\u2026 1:15"));
}

// No widgets are needed here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFlashProgress)
#include "tst_flash_progress.moc"
