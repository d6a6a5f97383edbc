/*
 * The flash dialog built in code: three rows of check box, path and browse button, a Download
 * button, OK, a hidden Cancel button and a progress label. Image paths come from the main window's
 * settings file when the dialog is built. Each non-spontaneous show sends the device to its
 * bootloader and syncs the rows. Download takes a snapshot of the rows and hands it to
 * runFlashSequence with a DialogHost, which routes commands to the main window's console, waits on
 * its writing event, and uses Label1 as the progress line. While that runs, flashing_ and the
 * disabled buttons keep the dialog from closing or starting again.
 */
#include "flashdlg.h"

#include "flash_sequence.h"

#include "mainwindow/ansi_text.h"
#include "mainwindow/form_font.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/messages.h"
#include "mainwindow/writing_event.h"
#include "platform/codepage.h"
#include "platform/profile_file.h"
#include "platform/tool_names.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <thread>

// The one dialog reachable from other code; null until assigned.
TFlashDialog *FlashDialog = nullptr;

namespace {

// The tool's name followed by a tail that starts with its own space, e.g. " reboot bootloader".
QByteArray toolLine(std::string_view tool, char const *tail) {
  return QByteArray(tool.data(), qsizetype(tool.size())) + tail;
}

// The dialog's side of the flash sequence: the main window's console and event, the message loop,
// Label1 and the error box.
class DialogHost : public FlashHost {
public:
  explicit DialogHost(TFlashDialog *dialog) : dialog_(dialog) {}

  void send(std::string const &line) override { Form2->SendCommand(QByteArray::fromStdString(line)); }

  // Without an event, it sleeps the whole time and reports Timeout, so no write is ever seen that
  // round.
  WaitResult waitForWriting(int milliseconds) override {
    // Read each time: the main window has no event while its interpreter is not running.
    if (TEvent *event = Form2->WritingEvent)
      return event->WaitFor(milliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return WaitResult::Timeout;
  }

  // Lets the window repaint and take clicks between rounds of the sequence.
  void processEvents() override { QCoreApplication::processEvents(); }

  void setProgress(std::string_view text) override { show(latin1(text)); }

  // Builds on the label's current text, so dots and " done !" accumulate on one line.
  void appendProgress(std::string_view text) override { show(dialog_->Label1->text() + latin1(text)); }

  // Only OK counts as stopping; Cancel or closing the box goes on.
  bool stopAfterError(std::string_view error) override {
    messages::Box box{dialog_, messages::Icon::Error, QStringLiteral("Error"), latin1(error),
                      messages::Buttons::OkCancel};
    return messages::show(box) == messages::Answer::Ok;
  }

private:
  // Each byte becomes one character, so 8-bit text never fails to convert.
  static QString latin1(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

  void show(QString const &text) {
    dialog_->Label1->setText(text);
    // The label has no fixed width; it is resized to its text so longer lines are not cut off.
    dialog_->Label1->adjustSize();
  }

  TFlashDialog *dialog_;
};

} // namespace

TFlashDialog::TFlashDialog(QWidget *parent) : QDialog(parent) {
  buildForm();
  // Runs after buildForm, since LoadSettings fills the edits it creates.
  FormCreate();
}

void TFlashDialog::buildForm() {
  setWindowTitle(QStringLiteral("Flash Dialog"));
  setFont(formFont());
  // Every widget below is placed at fixed coordinates inside this size.
  setFixedSize(501, 180);
  auto button = [this](char const *caption, QRect const &place) {
    auto *made = new QPushButton(QString::fromLatin1(caption), this);
    made->setGeometry(place);
    return made;
  };
  auto check = [this](char const *caption, QRect const &place) {
    auto *made = new QCheckBox(QString::fromLatin1(caption), this);
    made->setGeometry(place);
    return made;
  };
  auto edit = [this](QRect const &place) {
    auto *made = new QLineEdit(this);
    made->setGeometry(place);
    return made;
  };
  // Created in tab order; the third row runs browse button, edit, check box.
  OKBtn = button("OK", {418, 132, 75, 25});
  CancelBtn = button("Cancel", {229, 132, 75, 25});
  CancelBtn->setVisible(false);
  Button4 = button("Download", {8, 136, 75, 25});
  Button4->setDefault(true);
  CheckBox1 = check("Boot Partition", {8, 26, 89, 17});
  Edit1 = edit({113, 24, 352, 21});
  Button1 = button("...", {471, 22, 19, 25});
  CheckBox2 = check("System Partition", {8, 53, 99, 17});
  Edit2 = edit({113, 51, 352, 21});
  Button2 = button("...", {471, 49, 19, 25});
  Button3 = button("...", {471, 76, 19, 25});
  Edit3 = edit({113, 78, 352, 21});
  CheckBox3 = check("User Partition", {8, 80, 99, 17});
  // A caption wider in the substituted font than in Tahoma pushes its edit to the right.
  for (auto [box, path] : {std::pair{CheckBox1, Edit1}, {CheckBox2, Edit2}, {CheckBox3, Edit3}}) {
    // The width never shrinks below the designed one.
    box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    int overlap = box->geometry().right() + 4 - path->x();
    if (overlap > 0)
      path->setGeometry(path->geometry().adjusted(overlap, 0, 0, 0));
  }
  QWidget *order[] = {OKBtn,     CancelBtn, Button4, CheckBox1, Edit1, Button1,
                      CheckBox2, Edit2,     Button2, Button3,   Edit3, CheckBox3};
  // Chains neighbours pairwise: 12 widgets give 11 calls.
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);
  Label1 = new QLabel(QStringLiteral("Label1"), this);
  Label1->move(120, 113);
  Label1->adjustSize();

  OpenDialog1.parent = this;
  OpenDialog1.kind = filedialogs::Request::Kind::Open;
  // Relative, so it resolves against the working folder.
  OpenDialog1.directory = QStringLiteral("./image");
  OpenDialog1.filter = QStringLiteral("bin;ubi|*.img;*.ubi|all|*.*");

  connect(OKBtn, &QPushButton::clicked, this, &TFlashDialog::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TFlashDialog::CancelBtnClick);
  connect(Button4, &QPushButton::clicked, this, &TFlashDialog::Button4Click);
  // toggled, not clicked: a tick set by code enables its row too.
  connect(CheckBox1, &QCheckBox::toggled, this, &TFlashDialog::CheckBox1Click);
  connect(CheckBox2, &QCheckBox::toggled, this, &TFlashDialog::CheckBox2Click);
  connect(CheckBox3, &QCheckBox::toggled, this, &TFlashDialog::CheckBox3Click);
  connect(Button1, &QPushButton::clicked, this, &TFlashDialog::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFlashDialog::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TFlashDialog::Button3Click);
}

// Index 0 is boot and 1 is system; any other index gives the user row.
TFlashDialog::Row TFlashDialog::row(int index) const {
  switch (index) {
  case 0:
    return {CheckBox1, Edit1, Button1, "bootloader image (img)|*.img"};
  case 1:
    return {CheckBox2, Edit2, Button2, "system partition image (ubi)|*.ubi"};
  default:
    return {CheckBox3, Edit3, Button3, "user partition image (ubi)|*.ubi"};
  }
}

void TFlashDialog::FormCreate() { LoadSettings(); }

void TFlashDialog::LoadSettings() {
  // Only the paths are stored; the check boxes start unticked, so every row starts disabled.
  platform::ProfileFile ini = platform::ProfileFile::load(toAnsi(Form2->IniFileName));
  Edit1->setText(fromAnsi(ini.readString("image", "boot", "")));
  Edit2->setText(fromAnsi(ini.readString("image", "system", "")));
  Edit3->setText(fromAnsi(ini.readString("image", "user", "")));
}

void TFlashDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // A show by the window system, such as restoring the window, does not reboot the device again.
  if (!event->spontaneous())
    FormShow();
}

void TFlashDialog::FormShow() {
  Form2->SendCommand(toolLine(platform::kAdb, " reboot bootloader"));
  // Calling the handlers directly syncs each row's enabled state; the last call leaves the user
  // row's filter in the chooser.
  CheckBox1Click();
  CheckBox2Click();
  CheckBox3Click();
  Label1->clear();
}

void TFlashDialog::applyCheckBox(Row const &row) {
  row.edit->setEnabled(row.check->isChecked());
  row.browse->setEnabled(row.check->isChecked());
  // The chooser's filter follows whichever row was toggled last.
  OpenDialog1.filter = QString::fromLatin1(row.filter);
}

void TFlashDialog::CheckBox1Click() { applyCheckBox(row(0)); }
void TFlashDialog::CheckBox2Click() { applyCheckBox(row(1)); }
void TFlashDialog::CheckBox3Click() { applyCheckBox(row(2)); }

void TFlashDialog::browse(Row const &row) {
  OpenDialog1.filter = QString::fromLatin1(row.filter);
  QString chosen = filedialogs::ask(OpenDialog1);
  // A cancelled chooser leaves the path as it was.
  if (!chosen.isEmpty())
    row.edit->setText(chosen);
}

void TFlashDialog::Button1Click() { browse(row(0)); }
void TFlashDialog::Button2Click() { browse(row(1)); }
void TFlashDialog::Button3Click() { browse(row(2)); }

void TFlashDialog::Button4Click() {
  // Connect1 enabled means no device is connected; OK on the box closes the dialog, and Cancel
  // stays in it.
  if (Form2->Connect1->isEnabled()) {
    messages::Box box{this, messages::Icon::Information, QStringLiteral("Information"),
                      QStringLiteral("Please Connect First !"), messages::Buttons::OkCancel};
    if (messages::show(box) == messages::Answer::Ok)
      reject();
    return;
  }
  // A second "Download" would nest a sequence inside this one's message processing, and "OK"
  // would reset the event under it; both come back on every way out.
  struct Busy {
    TFlashDialog *dialog;
    explicit Busy(TFlashDialog *d) : dialog(d) { set(true); }
    ~Busy() { set(false); }
    void set(bool busy) {
      dialog->flashing_ = busy;
      // CancelBtn is included, so the hidden button also stays disabled during a run.
      for (QPushButton *button : {dialog->Button4, dialog->OKBtn, dialog->CancelBtn})
        button->setEnabled(!busy);
    }
  } busy(this);
  std::array<ImageChoice, 3> images;
  for (int i = 0; i < 3; ++i)
    images[std::size_t(i)] = {row(i).check->isChecked(), toAnsi(row(i).edit->text())};
  DialogHost host(this);
  // Returns only when the sequence is over; Busy's destructor then re-enables the buttons on every
  // way out, exceptions included.
  runFlashSequence(host, images);
}

void TFlashDialog::rebootAndMarkDisconnected() {
  Form2->SendCommand(toolLine(platform::kFastboot, " reboot"));
  // Enabling Connect1 marks the device as disconnected, as Button4Click reads it.
  Form2->Connect1->setEnabled(true);
  Form2->UpdateDeviceMenu();
  Form2->setStatusText(QStringLiteral("Disconnect"));
}

void TFlashDialog::OKBtnClick() {
  rebootAndMarkDisconnected();
  accept();
}

void TFlashDialog::CancelBtnClick() {
  rebootAndMarkDisconnected();
  // Calls the base reject directly; during a run this button is disabled by Busy.
  QDialog::reject();
}

void TFlashDialog::reject() {
  // Escape and the window's close button also come here.
  if (!flashing_)
    QDialog::reject();
}
