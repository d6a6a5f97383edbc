/*
 * Shows a fixed-size dialog of three command lines, each with a browse button that fills it from a
 * program chooser and an Exec button that starts it detached. The lines are read once, when the
 * dialog is made, from the "application" section of the profile file named by Form2->IniFileName,
 * under keys app1 to app3. OK only closes the dialog and writes nothing back.
 */
#include "navappdlg.h"

#include "mainwindow/ansi_text.h"
#include "mainwindow/form_font.h"
#include "mainwindow/mainwindow.h"
#include "platform/codepage.h"
#include "platform/process_start.h"
#include "platform/profile_file.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Starts null; nothing in this file sets it.
TNavAppDialog *NavAppDialog = nullptr;

TNavAppDialog::TNavAppDialog(QWidget *parent) : QDialog(parent) {
  buildForm();
  FormCreate();
}

void TNavAppDialog::buildForm() {
  setWindowTitle(QStringLiteral("Application Dialog"));
  setFont(formFont());
  // Each widget is placed by absolute coordinates within this fixed size.
  setFixedSize(492, 179);
  auto button = [this](char const *caption, QRect const &place) {
    auto *made = new QPushButton(QString::fromLatin1(caption), this);
    made->setGeometry(place);
    return made;
  };
  auto labeledEdit = [this](char const *label, int top) {
    auto *edit = new QLineEdit(this);
    edit->setGeometry(80, top, 281, 21);
    auto *caption = new QLabel(QString::fromLatin1(label), this);
    caption->adjustSize();
    // The caption sits 3 pixels left of the edit, which starts at x 80, and gets at least 61
    // pixels: a 70-pixel caption lands at 80-3-70 = 7, a 50-pixel one at 80-3-61 = 16. Adding 4 to
    // top lines its text up with the edit's.
    caption->move(80 - 3 - std::max(61, caption->width()), top + 4);
    caption->setBuddy(edit);
    return edit;
  };
  // Created in tab order.
  OKBtn = button("OK", {399, 146, 75, 25});
  OKBtn->setDefault(true);
  CancelBtn = button("Cancel", {94, 131, 75, 25});
  // Kept hidden, though it stays connected and listed in the tab order below.
  CancelBtn->setVisible(false);
  LabeledEdit1 = labeledEdit("Application 1", 32);
  Button1 = button("...", {367, 30, 26, 25});
  Button2 = button("Exec", {399, 30, 75, 25});
  LabeledEdit2 = labeledEdit("Application 2", 69);
  Button3 = button("...", {367, 67, 26, 25});
  Button4 = button("Exec", {399, 67, 75, 25});
  LabeledEdit3 = labeledEdit("Application 3", 104);
  Button5 = button("...", {367, 102, 26, 25});
  Button6 = button("Exec", {399, 102, 75, 25});
  // The tab chain runs from OK through each row's edit, browse and Exec buttons in turn.
  QWidget *order[] = {OKBtn,   CancelBtn, LabeledEdit1, Button1, Button2, LabeledEdit2,
                      Button3, Button4,   LabeledEdit3, Button5, Button6};
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);

  // This one chooser request serves all three browse buttons.
  OpenDialog1.parent = this;
  OpenDialog1.kind = filedialogs::Request::Kind::Open;
  OpenDialog1.directory = QStringLiteral(".");
  OpenDialog1.filter = QStringLiteral("program (exe,bat)|*.exe;*.bat|all (*.*)|*.*");

  connect(OKBtn, &QPushButton::clicked, this, &TNavAppDialog::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TNavAppDialog::CancelBtnClick);
  connect(Button1, &QPushButton::clicked, this, &TNavAppDialog::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TNavAppDialog::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TNavAppDialog::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TNavAppDialog::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TNavAppDialog::Button5Click);
  connect(Button6, &QPushButton::clicked, this, &TNavAppDialog::Button6Click);
}

void TNavAppDialog::FormCreate() { LoadSettings(); }

void TNavAppDialog::LoadSettings() {
  // A missing key reads as an empty line.
  platform::ProfileFile ini = platform::ProfileFile::load(toAnsi(Form2->IniFileName));
  LabeledEdit1->setText(fromAnsi(ini.readString("application", "app1", "")));
  LabeledEdit2->setText(fromAnsi(ini.readString("application", "app2", "")));
  LabeledEdit3->setText(fromAnsi(ini.readString("application", "app3", "")));
}

void TNavAppDialog::browse(QLineEdit *edit) {
  QString chosen = filedialogs::ask(OpenDialog1);
  // The chosen path replaces the whole line, arguments included.
  if (!chosen.isEmpty())
    edit->setText(chosen);
}

void TNavAppDialog::exec(QLineEdit const *edit) {
  // A program that cannot be started shows nothing: the user sees that nothing came up.
  platform::startDetachedProgram(toAnsi(edit->text()));
}

// Odd-numbered buttons browse and even-numbered ones exec, each pair for the edit of its row.
void TNavAppDialog::Button1Click() { browse(LabeledEdit1); }
void TNavAppDialog::Button3Click() { browse(LabeledEdit2); }
void TNavAppDialog::Button5Click() { browse(LabeledEdit3); }
void TNavAppDialog::Button2Click() { exec(LabeledEdit1); }
void TNavAppDialog::Button4Click() { exec(LabeledEdit2); }
void TNavAppDialog::Button6Click() { exec(LabeledEdit3); }

// The edited lines are not written to the profile file.
void TNavAppDialog::OKBtnClick() { accept(); }

void TNavAppDialog::CancelBtnClick() { reject(); }
