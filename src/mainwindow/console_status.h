// The status bar's word on the console: "Running: <command line> · 0:42" while a command runs,
// "Ready" while the interpreter waits for a line, and that the console has ended once its
// interpreter is gone. It reads the process table twice a second only while a command runs
// (from a submitted line until nothing runs) and the window is not minimised; an idle console
// costs nothing here.
#pragma once

#include <QObject>
#include <QTimer>

namespace console {
class Console;
}
class QLabel;
class QWidget;

class ConsoleStatus : public QObject {
  Q_OBJECT

public:
  // Shows in `label`; follows `window`'s minimised state. All three must outlive this object.
  ConsoleStatus(console::Console &console, QLabel *label, QWidget *window);

  // Looks now and shows what it finds.
  void refresh();

  static constexpr int kLookIntervalMs = 500;

signals:
  // The interpreter has gone (killed from outside, or ended by a line it ran): nothing may be
  // written to it any more. Once.
  void consoleEnded();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // A line went to the interpreter: look until it has run.
  void follow();

  console::Console &console_;
  QLabel *label_;
  QWidget *window_;
  QTimer timer_;
  bool following_ = false; // a command may run: look on every tick
  bool ended_ = false;
};
