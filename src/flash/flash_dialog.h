// The flash dialog: firmware images for the boot, system and user partitions. Showing it sends the
// device to its bootloader, "Download" writes the ticked images, "OK" reboots the device.
#pragma once

#include "flash_sequence.h"

#include "core/device/fastboot_watch.h"
#include "ui/file_dialogs.h"

#include <QDialog>

#include <array>

namespace device {
class DeviceLink;
}
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
namespace settings {
class SettingsStore;
}

class FlashDialog : public QDialog, private FlashHost {
  Q_OBJECT

public:
  // The settings and the device link must outlive the dialog.
  FlashDialog(settings::SettingsStore &settings, device::DeviceLink &device, QWidget *parent = nullptr);

  bool isFlashing() const { return sequence_.isRunning(); }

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
  // The browse buttons' chooser: initial folder "image" under the working folder, and the filter
  // of the partition whose check box or browse button was used last.
  filedialogs::Request imageChooser;

  // Ignored while a sequence runs: closing would leave it running behind a hidden dialog.
  void reject() override;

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
  void rebootAndMarkDisconnected();

  ImageChoice image(std::size_t index) const override;
  void setProgress(QString const &text) override;
  void appendProgress(QString const &text) override;
  bool stopAfterTimeout(QString const &error) override;
  void reportFailure(QString const &error) override;
  void showProgress(int percent, QString const &words) override;

  settings::SettingsStore &settings_;
  device::DeviceLink &device_;
  FlashSequence sequence_;
  device::FastbootWatch fastbootWatch_;
};
