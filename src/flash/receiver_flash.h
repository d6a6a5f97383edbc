// One receiver of a bench, flashed by fastboot processes of its own (hidden, outside the console,
// whose interpreter runs one command at a time): sent to its bootloader first when it is attached
// in device state and followed into fastboot mode by its selector, then the boot, system and user
// steps of the console's sequence, each one `fastboot -s SELECTOR flash ...` judged by the same
// rule. Everything the tools print is handed on for the pane.
#pragma once

#include "flash_progress.h"
#include "flash_sequence.h"
#include "flash_step_rule.h"

#include "core/device/adb_device_list.h"
#include "core/device/fastboot_lines.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <string>
#include <vector>

class QProcess;

inline constexpr int kAppearMilliseconds = 60 * 1000;

struct ReceiverFlashSetup {
  QString name;         // "RX2", as its row and the pane call it
  std::string selector; // for "-s": the serial, or "usb:PATH"
  std::string usbPath;  // where the tools print one: follows a receiver whose serial changes
  bool inFastboot = false;
  std::array<std::string, 3> images; // boot, system, user; empty: not flashed (8-bit text)
  QString adb, fastboot;             // the tools' programs
  QString workingFolder;
  int roundMs = kRoundMilliseconds;
  int appearMs = kAppearMilliseconds; // to show up in fastboot mode after the reboot
};

class ReceiverFlash : public QObject {
  Q_OBJECT

public:
  explicit ReceiverFlash(ReceiverFlashSetup setup, QObject *parent = nullptr);
  // A process still running is left to end on its own: a write is never cut off.
  ~ReceiverFlash() override;

  void start();
  // Lets the partition under way finish and flashes no more; before the first write begins
  // (not started, or waiting for the receiver to appear), ends at once.
  void stopAfterThisPartition();
  // Sends the receiver out of fastboot mode ("fastboot -s SELECTOR reboot"), as OK does.
  void reboot();
  // What `fastboot devices -l` lists now; only read while waiting for the receiver to appear.
  void takeFastbootList(std::vector<device::adbhost::Device> const &devices);

  QString const &name() const { return setup_.name; }
  std::string const &selector() const { return setup_.selector; }
  bool isAppearing() const { return state_ == State::Appearing; }
  bool isRunning() const { return state_ == State::Appearing || state_ == State::Flashing; }
  bool isStopAsked() const { return stopAsked_; }
  bool flashed() const { return state_ == State::Ended && verdict_ == QLatin1String("done"); }
  int percent() const { return progress_.percent(); }
  // The current step in the console sequence's words; at the end, what was flashed.
  QString activity() const { return activity_; }
  // Empty while running; then "done", "failed: <fastboot's reason>", "stopped after boot",
  // "did not appear in fastboot mode within 60 s".
  QString const &verdict() const { return verdict_; }
  qint64 elapsedMs() const;

signals:
  void changed();
  // What one of its processes printed, or the command line it runs.
  void output(QString const &text);
  void finished();

private:
  enum class State { Idle, Appearing, Flashing, Ended };

  QProcess *run(QString const &program, QStringList const &arguments);
  void onTick();
  void beginStep(std::size_t step);
  void onOutput();
  void onStepEnded(int exitCode, bool crashed);
  void end(QString const &verdict);
  void show();

  ReceiverFlashSetup setup_;
  State state_ = State::Idle;
  QTimer tick_;
  QElapsedTimer clock_, waitingClock_;
  qint64 endedMs_ = 0;
  QProcess *process_ = nullptr;
  std::size_t step_ = 0;
  int round_ = 0;
  FlashStepRule rule_;
  bool begun_ = false; // fastboot reported sending or writing the step under way
  FlashStepRule::Verdict stepVerdict_ = FlashStepRule::Verdict::Pending;
  std::string failure_; // fastboot's reason for the step under way
  bool waiting_ = false;
  device::FastbootLineReader lines_;
  std::string paneLine_; // the end of the output without a line end yet
  FlashProgress progress_;
  bool stopAsked_ = false;
  std::string lastFlashed_;
  QString activity_, verdict_;
};
