/*
 * Filters the command line's key presses so that the copy shortcut, with nothing selected,
 * triggers the stop action instead; with a selection the event passes on.
 */
#include "stop_key.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class StopKeyFilter : public QObject {
public:
  StopKeyFilter(QLineEdit *commandLine, QAction *stop) : QObject(commandLine), commandLine_(commandLine), stop_(stop) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == commandLine_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy) && !commandLine_->hasSelectedText()) {
      if (stop_->isEnabled())
        stop_->trigger();
      // Consumed even while stop is disabled.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QLineEdit *commandLine_;
  QAction *stop_;
};

} // namespace

void installStopKey(QLineEdit *commandLine, QAction *stop) {
  commandLine->installEventFilter(new StopKeyFilter(commandLine, stop));
}
