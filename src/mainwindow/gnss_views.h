// The satellites in view drawn: a sky plot (elevation and azimuth, one symbol and colour per
// constellation, used ones filled) and C/N0 bars grouped by constellation. Drawn with QPainter:
// no library beyond Qt Widgets, so the Windows build has them too. Screen readers get a summary of
// each from its accessible interface, and every satellite from the panel's table.
#pragma once

#include "core/gnss/nmea.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <vector>

class SatelliteView : public QWidget {
  Q_OBJECT

public:
  using QWidget::QWidget;
  void setSatellites(std::vector<gnss::Satellite> satellites);
  std::vector<gnss::Satellite> const &satellites() const { return satellites_; }
  // One sentence per constellation, as screen readers read the view.
  virtual QString summary() const = 0;

protected:
  std::vector<gnss::Satellite> satellites_;
};

class SkyPlot : public SatelliteView {
  Q_OBJECT

public:
  explicit SkyPlot(QWidget *parent = nullptr);
  QSize sizeHint() const override { return {240, 260}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width + 20; }
  QString summary() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
};

class SignalBars : public SatelliteView {
  Q_OBJECT

public:
  explicit SignalBars(QWidget *parent = nullptr);
  QSize sizeHint() const override { return {240, 130}; }
  QString summary() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
};

// Makes Qt build a SatelliteViewAccessible for every SatelliteView; once per process is enough.
void installSatelliteViewAccessibility();

class SatelliteViewAccessible : public QAccessibleWidget {
public:
  explicit SatelliteViewAccessible(SatelliteView *view);
  QString text(QAccessible::Text type) const override;
};

// A constellation's colour and letter ("G" GPS, "R" GLONASS, "E" Galileo, "C" BeiDou, "J" QZSS,
// "I" NavIC, "S" SBAS), as RINEX names them.
QColor constellationColour(gnss::Constellation system);
QString satelliteName(gnss::Satellite const &satellite);
