#include "startup.h"

#include "flash/flashdlg.h"
#include "launcher/navappdlg.h"
#include "mainwindow/mainwindow.h"
#include "ntrip/tcpoptdlg.h"

void createApplicationWindows(QString const &iniFileName) {
  Form2 = new TForm2(iniFileName);
  // Owned by the main window so that they stay in front of it and centre on it.
  TcpOptDialog = new TTcpOptDialog(Form2);
  FlashDialog = new TFlashDialog(Form2);
  NavAppDialog = new TNavAppDialog(Form2);
}

void destroyApplicationWindows() {
  for (QWidget *dialog : {static_cast<QWidget *>(NavAppDialog), static_cast<QWidget *>(FlashDialog),
                          static_cast<QWidget *>(TcpOptDialog)})
    delete dialog;
  NavAppDialog = nullptr;
  FlashDialog = nullptr;
  TcpOptDialog = nullptr;
  delete Form2;
  Form2 = nullptr;
}
