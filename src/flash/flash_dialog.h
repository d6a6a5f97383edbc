// The flash dialog: firmware images for the boot, system and user partitions. Showing it sends the
// device to its bootloader, "Download" writes the ticked images, "OK" reboots the device.
#pragma once

#include "flash_sequence.h"

#include "ui/file_dialogs.h"

#include <QDialog>

#include <array>

class DeviceLink;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsStore;

class FlashDialog : public QDialog, private FlashHost {
  Q_OBJECT

public:
  // The settings and the device link must outlive the dialog.
  FlashDialog(SettingsStore &settings, DeviceLink &device, QWidget *parent = nullptr);

  bool isFlashing() const { return sequence_.isRunning(); }

  QPushButton *okButton = nullptr, *cancelButton = nullptr, *downloadButton = nullptr;
  // Boot, system and user rows.
  std::array<QCheckBox *, 3> partitionBoxes{};
  std::array<QLineEdit *, 3> imageEdits{};
  std::array<QPushButton *, 3> browseButtons{};
  QLabel *progressLabel = nullptr;
  // The browse buttons' chooser: initial folder "image" under the working folder, and the filter
  // of the partition whose check box or browse button was used last.
  filedialogs::Request imageChooser;

  // Ignored while a sequence runs: closing would leave it running behind a hidden dialog.
  void reject() override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void buildForm();
  void applyPartitionBox(std::size_t row);
  void browse(std::size_t row);
  void onDownload();
  void onOk();
  void onCancel();
  void setBusy(bool busy);
  void storeImagePaths();
  void rebootAndMarkDisconnected();

  ImageChoice image(std::size_t index) const override;
  void setProgress(QString const &text) override;
  void appendProgress(QString const &text) override;
  bool stopAfterTimeout(QString const &error) override;
  void reportFailure(QString const &error) override;

  SettingsStore &settings_;
  DeviceLink &device_;
  FlashSequence sequence_;
};
