// The flash dialog: firmware images for the boot, system and user partitions.
#pragma once

#include <QDialog>

class TFlashDialog : public QDialog {
  Q_OBJECT

public:
  explicit TFlashDialog(QWidget *parent = nullptr);
};

extern TFlashDialog *FlashDialog;
