// The receiver's fix at a glance, from its own NMEA: a dock on the right of the main window with
// the fix in words, satellites, DOPs, corrections, position, error estimates and time, a sky plot,
// C/N0 bars and the satellite table, plus the status bar's one-line summary. Every value label's
// accessible name carries its value ("Fix: RTK fixed"); the table is what screen readers get of
// the plot and the bars.
#pragma once

#include <QDockWidget>
#include <QTimer>

class GnssFeed;
class QLabel;
class QPushButton;
class QTableWidget;
class SignalBars;
class SkyPlot;

class GnssPanel : public QDockWidget {
  Q_OBJECT

public:
  // After this long without a sentence, the values are marked "stale".
  static constexpr int kStaleMs = 3000;

  // `feed` must outlive the panel.
  explicit GnssPanel(GnssFeed &feed, QWidget *parent = nullptr);

  // "RTK fixed · 24 sats · age 1 s", with " · stale 5 s" when nothing came for a while; empty
  // while there is nothing to say.
  QString statusText() const { return statusText_; }

  QLabel *fixLabel = nullptr, *satellitesLabel = nullptr, *systemsLabel = nullptr, *dopLabel = nullptr,
         *correctionsLabel = nullptr, *latitudeLabel = nullptr, *longitudeLabel = nullptr, *heightLabel = nullptr,
         *sigmaLabel = nullptr, *timeLabel = nullptr, *dataLabel = nullptr;
  QPushButton *copyButton = nullptr;
  SkyPlot *skyPlot = nullptr;
  SignalBars *signalBars = nullptr;
  QTableWidget *satelliteTable = nullptr;

signals:
  void statusTextChanged(QString const &text);
  // The close button (not hiding by the program).
  void closedByUser();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void refresh();
  void refreshStale();
  void copyPosition();

  GnssFeed &feed_;
  QTimer staleTimer_;
  QString statusText_;
  QString summary_; // the status text before its stale part
};
