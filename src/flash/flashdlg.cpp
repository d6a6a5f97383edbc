#include "flashdlg.h"

TFlashDialog *FlashDialog = nullptr;

TFlashDialog::TFlashDialog(QWidget *parent) : QDialog(parent) { setWindowTitle(QStringLiteral("Flash Dialog")); }
