// The NTRIP options dialog: caster login and the rover's or base's options.
#pragma once

#include <QDialog>

class TTcpOptDialog : public QDialog {
  Q_OBJECT

public:
  explicit TTcpOptDialog(QWidget *parent = nullptr);

  int DialogMode = 0; // 2 base, 3 rover; set by the opener before each show
};

extern TTcpOptDialog *TcpOptDialog;
