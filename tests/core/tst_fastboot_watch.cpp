// Polling `fastboot devices -l` outside the console, with the fixture fastboot (which records each
// poll in polls.log and prints the file "fastboot-devices").
#include "core/device/fastboot_watch.h"

#include "testkit/app_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the watch against a private copy of the fixture fastboot inside a temporary directory. It
// records every devicesSeen report as text, together with the milliseconds elapsed when it
// arrived, and every failed message.
class Rig {
public:
  Rig() {
    QDir(dir_.path()).mkdir(QStringLiteral("adbtool"));
    QFile::copy(QStringLiteral(ROVANTA_FIXTURES "/adbtool/fastboot"), fastboot());
    // Sets the owner execute bit on the copy so the watch can run it as a program.
    QFile::setPermissions(fastboot(), QFile::permissions(fastboot()) | QFileDevice::ExeOwner);
    // The watch is created only after the program is in place, and it is given the path of the
    // copy.
    watch = std::make_unique<device::FastbootWatch>(fastboot());
    // The clock starts before any poll can report, so seenAt holds milliseconds since the rig was
    // built.
    clock.start();
    // Each report becomes one entry such as "RX123 fastboot, RX456 fastboot". An empty device list
    // gives an empty string.
    QObject::connect(watch.get(), &device::FastbootWatch::devicesSeen,
                     [this](std::vector<device::adbhost::Device> const &devices) {
                       QStringList words;
                       for (device::adbhost::Device const &device : devices)
                         words.append(QString::fromStdString(device.serial + " " + device.stateText));
                       seen.append(words.join(QStringLiteral(", ")));
                       seenAt.append(clock.elapsed());
                     });
    QObject::connect(watch.get(), &device::FastbootWatch::failed,
                     [this](QString const &problem) { problems.append(problem); });
  }

  QString fastboot() const { return dir_.filePath(QStringLiteral("adbtool/fastboot")); }
  // Truncating the file makes each write replace the fixture's previous answer instead of adding
  // to it. A failed open is recorded as a test failure and returns from this helper only.
  void write(QString const &name, QByteArray const &content) const {
    QFile file(dir_.filePath(QStringLiteral("adbtool/") + name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  }
  // Counts the newline-ended lines in polls.log, one per poll. It returns 0 while the fixture has
  // not yet created the file.
  int polls() const {
    QFile file(dir_.filePath(QStringLiteral("adbtool/polls.log")));
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
  }
  // The existence of calls.log is taken as the sign that something ran through the console.
  bool consoleCalls() const { return QFile::exists(dir_.filePath(QStringLiteral("adbtool/calls.log"))); }

  std::unique_ptr<device::FastbootWatch> watch;
  QStringList seen;
  QList<qint64> seenAt;
  QStringList problems;
  QElapsedTimer clock;

private:
  QTemporaryDir dir_;
};

// Milliseconds. Each wait multiplies it by testSlowdown().
int const kWait = 5000;

} // namespace

class TestFastbootWatch : public QObject {
  Q_OBJECT

private slots:
  void listsReceiversInFastbootMode();
  void atMostOncePerSecond();
  void nothingWhileInactive();
  void programMissing();
  void hangingPollIsEnded();
};

void TestFastbootWatch::listsReceiversInFastbootMode() {
  Rig rig;
  rig.watch->setActive(true);
  // "none yet" stands in until the first report arrives. The expected first report is an empty
  // string, meaning an empty list, because the fixture's devices file does not exist yet.
  QTRY_COMPARE_WITH_TIMEOUT(rig.seen.value(0, QStringLiteral("none yet")), QString(), kWait * testSlowdown());
  // Runs of spaces separate the columns here and tabs separate them below. The trailing "usb:1-1"
  // column does not appear in the report.
  rig.write(QStringLiteral("fastboot-devices"), "RX123                  fastboot usb:1-1\n");
  QTRY_COMPARE_WITH_TIMEOUT(rig.seen.last(), QStringLiteral("RX123 fastboot"), kWait * testSlowdown());
  rig.write(QStringLiteral("fastboot-devices"), "RX123\tfastboot\nRX456\tfastboot\n");
  QTRY_COMPARE_WITH_TIMEOUT(rig.seen.last(), QStringLiteral("RX123 fastboot, RX456 fastboot"), kWait * testSlowdown());
  // A serial with no state is reported through failed(), with the program path and the offending
  // line quoted.
  rig.write(QStringLiteral("fastboot-devices"), "RX123\n");
  QTRY_COMPARE_WITH_TIMEOUT(
      rig.problems.value(0),
      QStringLiteral("\"%1 devices -l\" printed a line without a state: \"RX123\"").arg(rig.fastboot()),
      kWait * testSlowdown());
  // Nothing of it is a console command.
  QVERIFY(!rig.consoleCalls());
}

void TestFastbootWatch::atMostOncePerSecond() {
  Rig rig;
  rig.watch->setActive(true);
  // Three reports give two gaps. 900 ms rather than 1000 ms leaves room for timer jitter.
  QTRY_VERIFY_WITH_TIMEOUT(rig.seenAt.size() >= 3, 10000 * testSlowdown());
  QVERIFY2(rig.seenAt[1] - rig.seenAt[0] >= 900, qPrintable(QString::number(rig.seenAt[1] - rig.seenAt[0])));
  QVERIFY2(rig.seenAt[2] - rig.seenAt[1] >= 900, qPrintable(QString::number(rig.seenAt[2] - rig.seenAt[1])));
  // Becoming active again does not poll twice in a row.
  rig.watch->setActive(true);
  // The comparison runs right after setActive(true), with one poll logged per report, so calling
  // setActive(true) again started no extra poll.
  QCOMPARE(rig.polls(), rig.seenAt.size());
}

void TestFastbootWatch::nothingWhileInactive() {
  Rig rig;
  rig.watch->setActive(true);
  QTRY_COMPARE_WITH_TIMEOUT(rig.seen.size(), 1, kWait * testSlowdown());
  rig.watch->setActive(false);
  int before = rig.polls();
  // 2.5 s spans more than two poll periods, so any poll made while inactive would show up in
  // polls.log or in seen.
  QTest::qWait(2500);
  QCOMPARE(rig.polls(), before);
  QCOMPARE(rig.seen.size(), 1);
}

void TestFastbootWatch::programMissing() {
  Rig rig;
  // The program is removed before activation, so the very first poll fails to start and only the
  // failure message's prefix is fixed.
  QFile::remove(rig.fastboot());
  rig.watch->setActive(true);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.problems.isEmpty(), kWait * testSlowdown());
  QVERIFY2(rig.problems.first().startsWith(QStringLiteral("\"%1 devices -l\" failed: ").arg(rig.fastboot())),
           qPrintable(rig.problems.first()));
}

void TestFastbootWatch::hangingPollIsEnded() {
  Rig rig;
  // Makes the fixture stall on "devices". The watch must report the problem within 10 s, so it
  // ends the hung poll itself instead of waiting for it.
  rig.write(QStringLiteral("devices-delay"), "30");
  rig.watch->setActive(true);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.problems.isEmpty(), 10000 * testSlowdown());
  QCOMPARE(rig.problems.first(),
           QStringLiteral("\"%1 devices -l\" failed: it did not answer, or crashed").arg(rig.fastboot()));
  // The next poll runs.
  rig.write(QStringLiteral("devices-delay"), "0");
  // With the stall removed, the next poll succeeds and gives the first report.
  QTRY_COMPARE_WITH_TIMEOUT(rig.seen.size(), 1, kWait * testSlowdown());
}

QTEST_GUILESS_MAIN(TestFastbootWatch)
#include "tst_fastboot_watch.moc"
