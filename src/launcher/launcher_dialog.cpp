#include "launcher_dialog.h"

#include "core/console/command_words.h"
#include "core/settings/settings.h"
#include "core/text/ansi_text.h"
#include "platform/process_start.h"
#include "ui/form_font.h"
#include "ui/messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

LauncherDialog::LauncherDialog(settings::SettingsStore &settings, QWidget *parent)
    : QDialog(parent), settings_(settings) {
  buildForm();
}

void LauncherDialog::buildForm() {
  setWindowTitle(QStringLiteral("Application Dialog"));
  setFont(formFont());
  setFixedSize(492, 179);
  auto button = [this](char const *caption, QRect const &place) {
    auto *made = new QPushButton(QString::fromLatin1(caption), this);
    made->setGeometry(place);
    return made;
  };
  okButton = button("OK", {399, 146, 75, 25});
  okButton->setDefault(true);
  cancelButton = button("Cancel", {94, 131, 75, 25});
  cancelButton->setVisible(false);
  int const tops[] = {32, 69, 104};
  QWidget *previous = cancelButton;
  setTabOrder(okButton, cancelButton);
  for (std::size_t i = 0; i < 3; ++i) {
    int top = tops[i];
    commandEdits[i] = new QLineEdit(this);
    commandEdits[i]->setGeometry(80, top, 281, 21);
    auto *caption = new QLabel(QStringLiteral("Application %1").arg(i + 1), this);
    caption->adjustSize();
    caption->move(80 - 3 - std::max(61, caption->width()), top + 4);
    caption->setBuddy(commandEdits[i]);
    browseButtons[i] = button("...", {367, top - 2, 26, 25});
    browseButtons[i]->setAccessibleName(QStringLiteral("Choose application %1").arg(i + 1));
    execButtons[i] = button("Exec", {399, top - 2, 75, 25});
    execButtons[i]->setAccessibleName(QStringLiteral("Exec application %1").arg(i + 1));
    for (QWidget *next : {static_cast<QWidget *>(commandEdits[i]), static_cast<QWidget *>(browseButtons[i]),
                          static_cast<QWidget *>(execButtons[i])}) {
      setTabOrder(previous, next);
      previous = next;
    }
    connect(browseButtons[i], &QPushButton::clicked, this, [this, i] { browse(i); });
    connect(execButtons[i], &QPushButton::clicked, this, [this, i] { exec(i); });
  }

  programChooser.parent = this;
  programChooser.kind = filedialogs::Request::Kind::Open;
  programChooser.directory = QStringLiteral(".");
  programChooser.filter = QStringLiteral("program (exe,bat)|*.exe;*.bat|all (*.*)|*.*");
  programChooser.programs = true;

  connect(okButton, &QPushButton::clicked, this, &LauncherDialog::onOk);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void LauncherDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (event->spontaneous())
    return;
  for (std::size_t i = 0; i < 3; ++i)
    commandEdits[i]->setText(text::fromAnsi(settings_.values().applications[i]));
}

void LauncherDialog::browse(std::size_t row) {
  QString chosen = filedialogs::ask(programChooser);
  // The chosen path replaces the whole line, arguments included.
  if (!chosen.isEmpty())
    commandEdits[row]->setText(chosen);
}

void LauncherDialog::exec(std::size_t row) {
  QString line = commandEdits[row]->text();
  if (!console::isSingleLine(line)) {
    messages::show(
        {this, messages::Icon::Error, QStringLiteral("Error"),
         QStringLiteral("Application %1 holds a line break or a zero byte, so it cannot be started.").arg(row + 1),
         messages::Buttons::Ok});
    return;
  }
  // A program that cannot be started shows nothing: the user sees that nothing came up.
  platform::startDetachedProgram(text::toAnsiAsRead(line, settings_.values().applications[row]));
}

void LauncherDialog::onOk() {
  for (std::size_t i = 0; i < 3; ++i)
    settings_.values().applications[i] =
        text::toAnsiAsRead(commandEdits[i]->text(), settings_.values().applications[i]);
  accept();
}
