/*
 * Keeps a status label in step with the console's activity. refresh reads console_.activity() and
 * hides the label or shows "Ready", the running command with its elapsed time, or the ended
 * message. refresh runs on construction, when the interpreter ends or restarts, on a notice, and
 * on each timer tick. The timer runs from a submitted line until a tick finds Ready, pauses while
 * the window is minimised, and stops for good on an end. ended_ and following_ are shared by
 * refresh, follow and the event filter to decide whether the timer may run.
 */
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
  connect(&console, &console::Console::submitted, this, &ConsoleStatus::follow);
  connect(&console, &console::Console::interpreterEnded, this, &ConsoleStatus::refresh);
  connect(&console, &console::Console::restarted, this, [this] {
    // Clearing ended_ lets follow start the timer again and lets a later end emit consoleEnded
    // once more.
    ended_ = false;
    following_ = false;
    refresh();
  });
  // A stop's outcome: what runs has changed.
  connect(&console, &console::Console::notice, this, &ConsoleStatus::refresh);
  window->installEventFilter(this);
  refresh();
}

void ConsoleStatus::follow() {
  if (ended_)
    return;
  following_ = true;
  if (!timer_.isActive() && !window_->isMinimized())
    timer_.start();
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
    // A look made by a timer tick, after the line had time to start a command: it has run.
    if (sender() == &timer_) {
      following_ = false;
      timer_.stop();
    }
    break;
  case State::Running:
    label_->setText(console::runningStatusText(activity.commandLine, activity.elapsed));
    break;
  case State::Ended:
    label_->setText(tr("Console ended: the interpreter is no longer running"));
    // Nothing will change any more.
    following_ = false;
    timer_.stop();
    // exchange returns the old value, so consoleEnded is emitted only on the first end since
    // construction or a restart.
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
      // The label was not updated while minimised, so it is refreshed at once on restore.
      refresh();
      if (following_)
        timer_.start();
    }
  }
  return QObject::eventFilter(watched, event);
}
