// The flash dialog: firmware images for the boot, system and user partitions. Showing it sends the
// device to its bootloader, "Download" writes the ticked images, "OK" reboots the device.
#pragma once

#include "mainwindow/file_dialogs.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFlashDialog : public QDialog {
  Q_OBJECT

public:
  explicit TFlashDialog(QWidget *parent = nullptr);

  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
  QPushButton *Button4 = nullptr; // "Download"
  QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr; // browse
  QLabel *Label1 = nullptr;                                               // progress line
  // The browse buttons' chooser: initial folder "image" under the working folder, and the filter
  // of the partition whose check box or browse button was used last.
  filedialogs::Request OpenDialog1;

public slots:
  void CheckBox1Click();
  void CheckBox2Click();
  void CheckBox3Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void OKBtnClick();
  void CancelBtnClick();

  // Ignored while a sequence runs: closing would leave it running behind a hidden dialog.
  void reject() override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  struct Row {
    QCheckBox *check;
    QLineEdit *edit;
    QPushButton *browse;
    char const *filter;
  };

  void buildForm();
  void FormCreate();
  void FormShow();
  void LoadSettings();
  void applyCheckBox(Row const &row);
  void browse(Row const &row);
  void rebootAndMarkDisconnected();
  Row row(int index) const;

  bool flashing_ = false; // while "Download" runs its sequence
};

extern TFlashDialog *FlashDialog;
