// A bench of fixture receivers: a scratch working folder holding the fixture tools of
// tests/fixtures/bench (a fastboot that answers per receiver and an adb that sends one to its
// bootloader), the list of receivers they play, and image files for the three partitions.
#pragma once

#include "core/flash/bench_receivers.h"
#include "flash/receiver_flash.h"

#include "testkit/app_fixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

// Seven receivers: one fast, one slow (attached in device state), one that refuses the system
// partition, one that never appears in fastboot mode, two reporting the same default serial at
// different USB paths (one in device state) and one unplugged while writing its system partition.
inline QByteArray const kBenchReceivers = "RXFAST01 1-4.1 fastboot fast\n"
                                          "RXSLOW02 1-4.2 device slow\n"
                                          "RXFAIL03 1-4.3 fastboot failsystem\n"
                                          "RXNEVER4 1-4.4 device never\n"
                                          "0123456789ABCDEF 1-4.5 fastboot fast\n"
                                          "0123456789ABCDEF 1-4.6 device fast\n"
                                          "RXUNPLG7 1-4.7 fastboot unplug\n";

class BenchRig {
public:
  explicit BenchRig(QByteArray const &receivers = kBenchReceivers, QString const &folder = {}) : receivers_(receivers) {
    root_ = folder.isEmpty() ? dir_.path() : folder;
    QDir(root_).mkpath(QStringLiteral("adbtool"));
    for (char const *tool : {"adb", "fastboot"}) {
      QString target = tool_(QString::fromLatin1(tool));
      QFile::remove(target);
      QFile::copy(QStringLiteral(ROVANTA_FIXTURES "/bench/") + QString::fromLatin1(tool), target);
      QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
    }
    write(QStringLiteral("receivers"), receivers);
    for (QString const &name : {QStringLiteral("boot.img"), QStringLiteral("system.ubi"), QStringLiteral("user.ubi")}) {
      QFile file(root_ + QLatin1Char('/') + name);
      if (file.open(QIODevice::WriteOnly))
        file.write("image");
      images.push_back((root_ + QLatin1Char('/') + name).toStdString());
    }
  }

  QString fastboot() const { return tool_(QStringLiteral("fastboot")); }
  QString adb() const { return tool_(QStringLiteral("adb")); }
  QString folder() const { return root_; }

  void write(QString const &name, QByteArray const &content) const {
    QFile file(tool_(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      file.write(content);
  }
  QStringList calls() const {
    QFile file(tool_(QStringLiteral("calls.log")));
    if (!file.open(QIODevice::ReadOnly))
      return {};
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // The receivers as the device lists give them: those in device state as the adb server lists
  // them, those in fastboot mode as `fastboot devices -l` does.
  std::vector<benchflash::Receiver> listed() const {
    std::vector<benchflash::Receiver> list;
    for (QByteArray const &line : receivers_.split('\n')) {
      QList<QByteArray> words = line.split(' ');
      if (words.size() == 4)
        list.push_back({words[0].toStdString(), "GNSS_RX", words[1].toStdString(), words[2] == "fastboot"});
    }
    return list;
  }

  // One setup per receiver, each flashing the partitions given (boot, system, user).
  std::vector<ReceiverFlashSetup> setups(std::array<bool, 3> partitions = {true, true, true}, int roundMs = 200,
                                         int appearMs = 2000) const {
    std::vector<benchflash::Receiver> list = listed();
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < list.size(); ++i)
      all.push_back(i);
    benchflash::Selection selection = benchflash::chooseSelectors(list, all, benchflash::System::Linux);
    std::vector<ReceiverFlashSetup> made;
    for (std::size_t i = 0; i < list.size(); ++i) {
      ReceiverFlashSetup setup;
      setup.name = QString::fromStdString(benchflash::receiverName(i));
      setup.selector = selection.selectors[i];
      setup.inFastboot = list[i].inFastboot;
      setup.usbPath = list[i].usbPath;
      for (std::size_t p = 0; p < 3; ++p)
        setup.images[p] = partitions[p] ? images[p] : std::string();
      setup.adb = adb();
      setup.fastboot = fastboot();
      setup.workingFolder = root_;
      setup.roundMs = roundMs;
      setup.appearMs = appearMs;
      made.push_back(setup);
    }
    return made;
  }

  std::vector<std::string> images;

private:
  QString tool_(QString const &name) const { return root_ + QStringLiteral("/adbtool/") + name; }

  QByteArray receivers_;
  QTemporaryDir dir_;
  QString root_;
};
