// The application launcher: up to three outside programs, each started with one click and then
// left to run on its own.
#pragma once

#include "mainwindow/file_dialogs.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TNavAppDialog : public QDialog {
  Q_OBJECT

public:
  explicit TNavAppDialog(QWidget *parent = nullptr);

  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
  // Whole command lines: the program's path and any arguments after it.
  QLineEdit *LabeledEdit1 = nullptr, *LabeledEdit2 = nullptr, *LabeledEdit3 = nullptr;
  QPushButton *Button1 = nullptr, *Button3 = nullptr, *Button5 = nullptr; // browse
  QPushButton *Button2 = nullptr, *Button4 = nullptr, *Button6 = nullptr; // "Exec"
  filedialogs::Request OpenDialog1;                                       // shared by the browse buttons

public slots:
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void OKBtnClick();
  void CancelBtnClick();

private:
  void buildForm();
  void FormCreate();
  void LoadSettings();
  void browse(QLineEdit *edit);
  void exec(QLineEdit const *edit);
};

extern TNavAppDialog *NavAppDialog;
