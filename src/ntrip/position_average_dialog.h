// "Average…" of the base dialog: averages the receiver's fixes for a time the user sets, shows
// the count, the fix types used and the spread while it runs, and can be stopped early. Fixes of
// quality 0 are never used; RTK fixed ones alone once there are enough of them.
#pragma once

#include "core/gnss/position_average.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class GnssFeed;
class QLabel;
class QPushButton;
class QSpinBox;

class PositionAverageDialog : public QDialog {
  Q_OBJECT

public:
  static constexpr int kDefaultSeconds = 60;

  // `feed` must outlive the dialog.
  explicit PositionAverageDialog(GnssFeed &feed, QWidget *parent = nullptr);

  // Starts averaging for the seconds set.
  void start();
  // Ends it now; with fixes taken the dialog closes with Accepted and result() holds the mean.
  void stop();
  bool running() const { return timer_.isActive(); }
  gnss::PositionAverager::Result result() const { return averager_.result(); }

  // "60 fixes: RTK fixed only, σ north/east/up 0.004 / 0.003 / 0.009 m", as the base dialog notes it.
  static QString describe(gnss::PositionAverager::Result const &result);

  QSpinBox *secondsBox = nullptr;
  QLabel *countLabel = nullptr, *typesLabel = nullptr, *spreadLabel = nullptr, *timeLabel = nullptr;
  QPushButton *startButton = nullptr, *stopButton = nullptr, *cancelButton = nullptr;

private:
  void refresh();

  gnss::PositionAverager averager_;
  QTimer timer_; // the whole time
  QTimer tick_;  // the values shown, once a second
  QElapsedTimer elapsed_;
};
