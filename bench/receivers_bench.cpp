// Flashes a bench of 1, 4 and 8 fixture receivers at once, each partition taking a fixed time in
// the fixture fastboot (tests/fixtures/bench), and prints how long each bench took against one
// receiver, and the longest time the window went without answering (the largest gap between two
// ticks of a 5 ms timer) while 8 ran. One receiver runs through the bench's runner directly (the
// dialog would hand a single receiver to the console); 4 and 8 through the dialog's Download,
// with its rows following them and their lines reaching the pane.
//
//   receivers_bench [seconds per partition]      (default 1.0)
#include "core/device/device_link.h"
#include "core/flash/bench_receivers.h"
#include "flash/bench_flash.h"
#include "flash/flash_dialog.h"
#include "flash/receiver_table.h"
#include "main/application.h"
#include "ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void writeFile(QString const &path, QByteArray const &text) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(text);
}

QByteArray receivers(int count) {
  QByteArray lines;
  for (int i = 1; i <= count; ++i)
    lines += QStringLiteral("RXBENCH%1 1-4.%1 fastboot fast\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
  return lines;
}

// Runs the event loop until `done`, at most `ms`.
bool waitFor(std::function<bool()> const &done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication qtApp(argc, argv);
  QByteArray const perPartition = argc > 1 ? QByteArray(argv[1]) : QByteArray("1.0");
  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  qputenv("COMSPEC", "/bin/sh");
  // Port 0 is no port: no adb server is followed, so the receivers come from fastboot alone.
  qputenv("ANDROID_ADB_SERVER_PORT", "0");
  QDir().mkpath(QStringLiteral("adbtool"));
  for (char const *tool : {"adb", "fastboot"}) {
    QString target = dir.filePath(QStringLiteral("adbtool/") + QString::fromLatin1(tool));
    QFile::copy(QStringLiteral(ROVANTA_FIXTURES "/bench/") + QString::fromLatin1(tool), target);
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
  }
  writeFile(dir.filePath(QStringLiteral("adbtool/flash-delay")), perPartition);
  std::array<std::string, 3> images;
  char const *names[] = {"boot.img", "system.ubi", "user.ubi"};
  for (std::size_t i = 0; i < 3; ++i) {
    writeFile(dir.filePath(QString::fromLatin1(names[i])), "image");
    images[i] = dir.filePath(QString::fromLatin1(names[i])).toStdString();
  }
  messages::setResponder([](messages::Box const &) { return messages::Answer::Ok; });
  auto app = std::make_unique<Application>(dir.filePath(QStringLiteral("bench.ini")));
  FlashDialog &dialog = app->flashDialog();

  // One receiver, through the runner itself.
  writeFile(dir.filePath(QStringLiteral("adbtool/receivers")), receivers(1));
  BenchFlash single(dir.filePath(QStringLiteral("adbtool/fastboot")));
  ReceiverFlashSetup setup;
  setup.name = QStringLiteral("RX1");
  setup.selector = "RXBENCH01";
  setup.inFastboot = true;
  setup.images = images;
  setup.adb = dir.filePath(QStringLiteral("adbtool/adb"));
  setup.fastboot = dir.filePath(QStringLiteral("adbtool/fastboot"));
  setup.workingFolder = dir.path();
  QElapsedTimer clock;
  clock.start();
  single.start({setup});
  if (!waitFor([&] { return !single.isRunning(); }, 120000)) {
    std::fprintf(stderr, "one receiver did not finish\n");
    return 1;
  }
  double const one = double(clock.nsecsElapsed()) / 1e9;
  std::printf("per partition:                %s s in the fixture fastboot, 3 partitions\n", perPartition.constData());
  std::printf("one receiver:                 %.2f s, %d flashed\n", one, single.receivers().front()->flashed() ? 1 : 0);

  qint64 longest = 0;
  for (int count : {4, 8}) {
    writeFile(dir.filePath(QStringLiteral("adbtool/receivers")), receivers(count));
    // Shown again, the dialog lists the receivers anew.
    dialog.hide();
    dialog.show();
    for (std::size_t i = 0; i < 3; ++i) {
      dialog.partitionBoxes[i]->setChecked(true);
      dialog.imageEdits[i]->setText(QString::fromStdString(images[i]));
    }
    if (!waitFor([&] { return dialog.receiverTable->topLevelItemCount() == count; }, 20000)) {
      std::fprintf(stderr, "the dialog did not list %d receivers\n", count);
      return 1;
    }
    for (int i = 0; i < count; ++i)
      dialog.receiverTable->topLevelItem(i)->setCheckState(ReceiverTable::Name, Qt::Checked);
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    qint64 last = 0;
    QElapsedTimer tickClock;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      qint64 now = tickClock.nsecsElapsed();
      if (count == 8)
        longest = std::max(longest, now - last);
      last = now;
    });
    clock.start();
    tickClock.start();
    ticks.start(5);
    dialog.downloadButton->click();
    if (!waitFor([&] { return !dialog.isFlashing(); }, 120000)) {
      std::fprintf(stderr, "%d receivers did not finish\n", count);
      return 1;
    }
    ticks.stop();
    double const took = double(clock.nsecsElapsed()) / 1e9;
    double const ratio = took / one;
    auto const &flashes = dialog.bench().receivers();
    long flashed = std::count_if(flashes.begin(), flashes.end(), [](auto const &flash) { return flash->flashed(); });
    std::printf("%d receivers, against one:     %.2f x (target <= 1.30 x): %s; %.2f s, %ld flashed\n", count, ratio,
                ratio <= 1.30 ? "met" : "NOT MET", took, flashed);
  }
  double const gap = double(longest) / 1e6;
  std::printf("longest gap with 8 receivers: %.1f ms between two ticks of a 5 ms timer (target < 50 ms): %s\n", gap,
              gap < 50 ? "met" : "NOT MET");
  dialog.hide();
  app.reset();
  return 0;
}
