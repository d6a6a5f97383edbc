#include "launcher_dialog.h"

#include "core/console/command_words.h"
#include "core/settings/settings.h"
#include "core/text/ansi_text.h"
#include "platform/process_start.h"
#include "ui/form_font.h"
#include "ui/messages.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QGridLayout>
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
  auto button = [this](char const *caption) { return new QPushButton(QString::fromLatin1(caption), this); };
  okButton = button("OK");
  okButton->setDefault(true);
  cancelButton = button("Cancel");
  // In their box before the tab order is set: taking a button moves it in the focus chain.
  auto *buttons = new QDialogButtonBox(this);
  buttons->addButton(okButton, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);
  // Hidden after the box took it: taking a button shows it.
  cancelButton->setVisible(false);
  // One row an application: its caption, the command line, the browse and the start button.
  auto *rows = new QGridLayout;
  rows->setColumnStretch(1, 1);
  QWidget *previous = cancelButton;
  setTabOrder(okButton, cancelButton);
  for (std::size_t i = 0; i < 3; ++i) {
    int row = int(i);
    commandEdits[i] = new QLineEdit(this);
    // Room for a program's path and an argument or two at a glance.
    commandEdits[i]->setMinimumWidth(commandEdits[i]->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    auto *caption = new QLabel(QStringLiteral("Application %1").arg(i + 1), this);
    caption->setBuddy(commandEdits[i]);
    browseButtons[i] = button("...");
    browseButtons[i]->setAccessibleName(QStringLiteral("Choose application %1").arg(i + 1));
    execButtons[i] = button("Exec");
    execButtons[i]->setAccessibleName(QStringLiteral("Exec application %1").arg(i + 1));
    rows->addWidget(caption, row, 0, Qt::AlignRight);
    rows->addWidget(commandEdits[i], row, 1);
    rows->addWidget(browseButtons[i], row, 2);
    rows->addWidget(execButtons[i], row, 3);
    for (QWidget *next : {static_cast<QWidget *>(commandEdits[i]), static_cast<QWidget *>(browseButtons[i]),
                          static_cast<QWidget *>(execButtons[i])}) {
      setTabOrder(previous, next);
      previous = next;
    }
    connect(browseButtons[i], &QPushButton::clicked, this, [this, i] { browse(i); });
    connect(execButtons[i], &QPushButton::clicked, this, [this, i] { exec(i); });
  }

  auto *form = new QVBoxLayout(this);
  form->addLayout(rows);
  form->addStretch();
  form->addWidget(buttons);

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
