// Runs the real flash dialog against a fastboot that never answers (every step waits out its
// rounds) and prints the longest time the window went without answering: the largest gap between
// two ticks of a 5 ms timer, over the whole sequence with all three partitions ticked.
//
//   flash_bench          (about 75 s: 3 check rounds, then 10, 30 and 30 rounds)
#include "core/device/device_link.h"
#include "core/settings/settings.h"
#include "flash/flash_dialog.h"
#include "gap_meter.h"
#include "main/application.h"
#include "ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// The fixture tools, copied so that their scenario files stay in the scratch folder.
void copyTools(QString const &to) {
  QDir source(QStringLiteral(ROVANTA_FIXTURES "/adbtool"));
  QDir().mkpath(to);
  for (QString const &name : source.entryList(QDir::Files)) {
    QString target = to + QLatin1Char('/') + name;
    QFile::copy(source.filePath(name), target);
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
  }
}

void writeFile(QString const &path, QByteArray const &text) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly))
    file.write(text);
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication qtApp(argc, argv);
  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  qputenv("COMSPEC", "/bin/sh");
  // Port 0 is no port: the program follows no adb server, not the machine's own.
  qputenv("ANDROID_ADB_SERVER_PORT", "0");
  copyTools(dir.filePath(QStringLiteral("adbtool")));
  writeFile(dir.filePath(QStringLiteral("adbtool/scenario")), "connected");
  writeFile(dir.filePath(QStringLiteral("adbtool/flash-style")), "silent");
  // Each step's time-out box is answered "Cancel", so the sequence goes on to the next partition.
  messages::setResponder([](messages::Box const &) { return messages::Answer::Cancel; });

  auto app = std::make_unique<Application>(dir.filePath(QStringLiteral("bench.ini")));
  app->device().connectDevice();
  QElapsedTimer wait;
  wait.start();
  while (!app->device().isConnected() && wait.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  if (!app->device().isConnected()) {
    std::fprintf(stderr, "the fixture adb did not connect\n");
    return 1;
  }
  char const *names[] = {"boot.img", "system.ubi", "user.ubi"};
  for (std::size_t i = 0; i < 3; ++i) {
    writeFile(dir.filePath(QString::fromLatin1(names[i])), "image");
    app->settings().values().images[i] = dir.filePath(QString::fromLatin1(names[i])).toStdString();
  }

  FlashDialog &dialog = app->flashDialog();
  GapMeter gaps;
  QTimer::singleShot(0, &dialog, [&] {
    for (QCheckBox *box : dialog.partitionBoxes)
      box->setChecked(true);
    gaps.start();
    dialog.downloadButton->click();
    QTimer *watch = new QTimer(&dialog);
    QObject::connect(watch, &QTimer::timeout, &dialog, [&] {
      if (!dialog.isFlashing())
        dialog.done(QDialog::Accepted);
    });
    watch->start(50);
  });
  dialog.exec();
  gaps.stop();
  double const total = gaps.elapsedSeconds();
  std::printf("flash against a silent fastboot, three partitions: %.1f s\n", total);
  std::printf("longest gap between two ticks of a 5 ms timer: %.1f ms (target: at most 50 ms)\n", gaps.longestMs());
  app.reset();
  return 0;
}
