#include "tcpoptdlg.h"

TTcpOptDialog *TcpOptDialog = nullptr;

TTcpOptDialog::TTcpOptDialog(QWidget *parent) : QDialog(parent) { setWindowTitle(QStringLiteral("TCP Options")); }
