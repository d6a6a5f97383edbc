// The application launcher: up to three outside programs, each started with one click.
#pragma once

#include <QDialog>

class TNavAppDialog : public QDialog {
  Q_OBJECT

public:
  explicit TNavAppDialog(QWidget *parent = nullptr);
};

extern TNavAppDialog *NavAppDialog;
