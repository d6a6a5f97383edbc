// The text cursor stops blinking after a while without input, as GNOME's does after ten seconds:
// a blinking cursor wakes the program twice a second, which is all an idle Rovanta would do.
// Any key, click or wheel turn starts the blinking again.
#pragma once

#include <QObject>
#include <QTimer>

class CursorBlinkTimeout : public QObject {
  Q_OBJECT

public:
  static constexpr int kBlinkForMs = 10000;

  // Watches the whole application's input; ends the blinking `blinkForMs` after the last input.
  explicit CursorBlinkTimeout(int blinkForMs = kBlinkForMs, QObject *parent = nullptr);
  ~CursorBlinkTimeout() override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  int flashTime_; // the system's, given back on input
  QTimer stop_;
};
