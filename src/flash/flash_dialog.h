// The flash dialog: firmware images for the boot, system and user partitions. Showing it sends the
// device to its bootloader, "Download" writes the ticked images, "OK" reboots the device. Every
// receiver it can flash is listed with a tick: with one ticked the console's sequence writes it,
// with several ticked they are flashed at once, each by fastboot processes of its own.
#pragma once

#include "bench_flash.h"
#include "flash_sequence.h"

#include "core/device/fastboot_watch.h"
#include "ui/file_dialogs.h"

#include <QDialog>

#include <array>

namespace device {
class DeviceLink;
}
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class ReceiverTable;
namespace settings {
class SettingsStore;
}

class FlashDialog : public QDialog, private FlashHost {
  Q_OBJECT

public:
  // The settings and the device link must outlive the dialog.
  FlashDialog(settings::SettingsStore &settings, device::DeviceLink &device, QWidget *parent = nullptr);

  bool isFlashing() const { return sequence_.isRunning() || bench_.isRunning(); }

  QPushButton *okButton = nullptr, *cancelButton = nullptr, *downloadButton = nullptr;
  // Enabled while a sequence runs: ends it once the partition under way is written.
  QPushButton *stopButton = nullptr;
  QProgressBar *progressBar = nullptr;
  QLabel *activityLabel = nullptr; // what happens now, in words; at the end, what was flashed
  // Boot, system and user rows.
  std::array<QCheckBox *, 3> partitionBoxes{};
  std::array<QLineEdit *, 3> imageEdits{};
  std::array<QPushButton *, 3> browseButtons{};
  QLabel *progressLabel = nullptr;
  QLabel *receiverLabel = nullptr; // which receiver is in fastboot mode, from fastboot itself
  // Every receiver in device state (the adb server's list) or in fastboot mode (fastboot's).
  ReceiverTable *receiverTable = nullptr;
  // A bench's rounds and how long a receiver sent to its bootloader has to appear (tests shorten
  // them).
  int benchRoundMs = kRoundMilliseconds;
  int benchAppearMs = kAppearMilliseconds;
  BenchFlash const &bench() const { return bench_; }
  // The browse buttons' chooser: initial folder "image" under the working folder, and the filter
  // of the partition whose check box or browse button was used last.
  filedialogs::Request imageChooser;

  // Ignored while the console's sequence runs: closing would leave it running behind a hidden
  // dialog. While a bench runs, asks whether to stop every receiver after its partition under way
  // and close once they have ended.
  void reject() override;

signals:
  // A bench's lines for the output pane.
  void paneText(QString const &text);

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  void buildForm();
  void applyPartitionBox(std::size_t row);
  void browse(std::size_t row);
  void onDownload();
  void onOk();
  void onCancel();
  void setBusy(bool busy);
  // Asks fastboot for its receivers while the dialog is open and no sequence runs, so that the
  // poll never meets the sequence's own fastboot lines.
  void pollFastboot(bool poll);
  void showFastbootDevices(std::vector<device::adbhost::Device> const &devices);
  void storeImagePaths();
  // The bench (flash_dialog_bench.cpp).
  void buildBench();
  void listReceivers();
  void startBench(std::vector<std::size_t> const &ticked);
  void onBenchFinished(QString const &summary);
  void rebootAndMarkDisconnected();

  ImageChoice image(std::size_t index) const override;
  void setProgress(QString const &text) override;
  void appendProgress(QString const &text) override;
  bool stopAfterTimeout(QString const &error) override;
  void reportFailure(QString const &error) override;
  void showProgress(int percent, QString const &words) override;

  QBoxLayout *form_ = nullptr; // the window's rows, top to bottom; the bench's table goes last
  settings::SettingsStore &settings_;
  device::DeviceLink &device_;
  FlashSequence sequence_;
  device::FastbootWatch fastbootWatch_;
  BenchFlash bench_;
  std::vector<device::adbhost::Device> fastbootSeen_;
  bool benchRan_ = false;      // the last Download flashed a bench
  bool closeWhenDone_ = false; // closing was asked while the bench ran
};
