// How long a window goes without answering: the longest gap between two ticks of a 5 ms timer.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class GapMeter {
public:
  GapMeter() {
    ticks_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks_, &QTimer::timeout, [this] {
      qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }

  void start() {
    clock_.start();
    ticks_.start(5);
  }
  void stop() { ticks_.stop(); }

  double longestMs() const { return double(longest_) / 1e6; }
  double elapsedSeconds() const { return double(clock_.nsecsElapsed()) / 1e9; }

private:
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  QTimer ticks_;
};
