/*
 * Each box goes to show(). When a responder is installed, show() hands the Box to it. Otherwise it
 * builds a modal QMessageBox and maps the standard button clicked back to an Answer. notify and
 * reportSystemError only fill in a Box and call show, so a test responder answers them as well.
 */
#include "messages.h"

#include "platform/system_error.h"

#include <QApplication>
#include <QMessageBox>

namespace messages {
namespace {

// Function-local static: it is constructed on first use and stays empty until setResponder
// installs one.
Responder &responder() {
  static Responder instance;
  return instance;
}

QMessageBox::Icon qtIcon(Icon icon) {
  switch (icon) {
  case Icon::Information:
    return QMessageBox::Information;
  case Icon::Error:
    return QMessageBox::Critical;
  case Icon::None:
    break;
  }
  return QMessageBox::NoIcon;
}

} // namespace

Answer show(Box const &box) {
  if (responder())
    return responder()(box);
  // Buttons start as NoButton and the switch below sets them from box.buttons.
  QMessageBox dialog(qtIcon(box.icon), box.caption, box.text, QMessageBox::NoButton, box.parent);
  switch (box.buttons) {
  case Buttons::Ok:
    dialog.setStandardButtons(QMessageBox::Ok);
    break;
  case Buttons::OkCancel:
    dialog.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    break;
  case Buttons::YesNo:
    dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    break;
  }
  switch (dialog.exec()) {
  case QMessageBox::Ok:
    return Answer::Ok;
  case QMessageBox::Yes:
    return Answer::Yes;
  case QMessageBox::No:
    return Answer::No;
  default:
    return box.buttons == Buttons::Ok ? Answer::Ok : box.buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
  }
}

void notify(QWidget *parent, QString const &text) {
  show({parent, Icon::None, QApplication::applicationName(), text, Buttons::Ok});
}

void reportSystemError(QString const &operation, int code) {
  // The platform layer builds the text from the operation and the code, and the text passes
  // through std::string both ways.
  QString text = QString::fromStdString(platform::formatSystemError(operation.toStdString(), code));
  show({nullptr, Icon::Error, QStringLiteral("Error"), text, Buttons::Ok});
}

void setResponder(Responder r) { responder() = std::move(r); }

} // namespace messages
