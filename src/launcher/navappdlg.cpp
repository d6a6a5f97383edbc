#include "navappdlg.h"

TNavAppDialog *NavAppDialog = nullptr;

TNavAppDialog::TNavAppDialog(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Application Dialog"));
}
