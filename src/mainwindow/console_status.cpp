#include "console_status.h"

#include "core/console/console.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <utility>

ConsoleStatus::ConsoleStatus(console::Console &console, QLabel *label, QWidget *window)
    : QObject(window), console_(console), label_(label), window_(window) {
  timer_.setInterval(kLookIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &ConsoleStatus::refresh);
  timer_.start();
  window->installEventFilter(this);
}

void ConsoleStatus::refresh() {
  using State = console::Console::Activity::State;
  console::Console::Activity activity = console_.activity();
  label_->setVisible(activity.state != State::NotStarted);
  switch (activity.state) {
  case State::NotStarted:
    break;
  case State::Ready:
    label_->setText(tr("Ready"));
    break;
  case State::Running:
    label_->setText(console::runningStatusText(activity.commandLine, activity.elapsed));
    break;
  case State::Ended:
    label_->setText(tr("Console ended: the interpreter is no longer running"));
    // Nothing will change any more.
    timer_.stop();
    if (!std::exchange(ended_, true))
      emit consoleEnded();
    break;
  }
}

bool ConsoleStatus::eventFilter(QObject *watched, QEvent *event) {
  if (watched == window_ && event->type() == QEvent::WindowStateChange && !ended_) {
    if (window_->isMinimized()) {
      timer_.stop();
    } else if (!timer_.isActive()) {
      refresh();
      timer_.start();
    }
  }
  return QObject::eventFilter(watched, event);
}
