/*
 * Draws the satellite list in two widgets that share SatelliteView's stored vector.
 * setSatellites() stores a new list only when it differs, schedules a repaint and raises an
 * accessibility DescriptionChanged event. SkyPlot projects elevation and azimuth onto a polar disc
 * with a legend, and SignalBars draws C/N0 bars grouped by runs of one constellation. Both use
 * constellationColour, with a filled shape meaning the satellite is used.
 * installSatelliteViewAccessibility registers a factory once; it wraps each SatelliteView in
 * SatelliteViewAccessible, whose description is the view's summary() built by systemsSummary.
 */
#include "gnss_views.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {

using gnss::Constellation;

// Qt asks the factory for every object; returning nullptr for anything other than a SatelliteView
// leaves those to Qt's own interfaces.
QAccessibleInterface *makeInterface(QString const &, QObject *object) {
  if (auto *view = qobject_cast<SatelliteView *>(object))
    return new SatelliteViewAccessible(view);
  return nullptr;
}

// Each constellation its own shape as well as its colour: the colours alone would not tell them
// apart for everyone.
QPainterPath symbol(Constellation system, QPointF centre, double r) {
  // Sizes scale with r. For r 5 that is a circle of radius 5, a square 10 wide, an upward
  // triangle, a diamond reaching 6.5, and a downward triangle for the rest.
  QPainterPath path;
  switch (system) {
  case Constellation::Gps:
    path.addEllipse(centre, r, r);
    break;
  case Constellation::Glonass:
    path.addRect(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
    break;
  case Constellation::Galileo:
    path.moveTo(centre.x(), centre.y() - r * 1.2);
    path.lineTo(centre.x() + r * 1.1, centre.y() + r * 0.9);
    path.lineTo(centre.x() - r * 1.1, centre.y() + r * 0.9);
    path.closeSubpath();
    break;
  case Constellation::BeiDou:
    path.moveTo(centre.x(), centre.y() - r * 1.3);
    path.lineTo(centre.x() + r * 1.3, centre.y());
    path.lineTo(centre.x(), centre.y() + r * 1.3);
    path.lineTo(centre.x() - r * 1.3, centre.y());
    path.closeSubpath();
    break;
  default:
    path.moveTo(centre.x(), centre.y() + r * 1.2);
    path.lineTo(centre.x() + r * 1.1, centre.y() - r * 0.9);
    path.lineTo(centre.x() - r * 1.1, centre.y() - r * 0.9);
    path.closeSubpath();
    break;
  }
  return path;
}

void drawSatellite(QPainter &p, gnss::Satellite const &s, QPointF centre, double r) {
  QColor colour = constellationColour(s.system);
  // The outline is always the darker colour; only the fill shows whether the satellite is used.
  p.setPen(QPen(colour.darker(130), 1.5));
  p.setBrush(s.used ? QBrush(colour) : QBrush(Qt::white));
  p.drawPath(symbol(s.system, centre, r));
}

// withPositions picks elevation and azimuth for the sky plot or C/N0 for the bars. Each
// constellation with satellites becomes one sentence, for example "name: 2 in view, 1 used (X05
// elevation 40 azimuth 120 used, X12 elevation 10 azimuth 300)".
QString systemsSummary(std::vector<gnss::Satellite> const &satellites, bool withPositions) {
  QStringList parts;
  for (std::size_t i = 0; i < gnss::kConstellations; ++i) {
    auto system = Constellation(i);
    QStringList each;
    int used = 0;
    for (gnss::Satellite const &s : satellites) {
      if (s.system != system)
        continue;
      used += s.used ? 1 : 0;
      QString text = satelliteName(s);
      if (withPositions && s.elevation && s.azimuth)
        text += QStringLiteral(" elevation %1 azimuth %2").arg(*s.elevation).arg(*s.azimuth);
      if (!withPositions && s.cn0)
        text += QStringLiteral(" %1 dB-Hz").arg(*s.cn0);
      if (s.used)
        text += QStringLiteral(" used");
      each << text;
    }
    if (!each.isEmpty())
      parts << QStringLiteral("%1: %2 in view, %3 used (%4)")
                   .arg(QLatin1String(gnss::constellationName(system).data()))
                   .arg(each.size())
                   .arg(used)
                   .arg(each.join(QStringLiteral(", ")));
  }
  // An empty list reads "No satellites in view"; otherwise the sentences are joined by ". " and
  // end with a full stop.
  return parts.isEmpty() ? QStringLiteral("No satellites in view") : parts.join(QStringLiteral(". ")) + u'.';
}

} // namespace

QColor constellationColour(Constellation system) {
  switch (system) {
  case Constellation::Gps:
    return QColor(0x1f, 0x77, 0xb4);
  case Constellation::Glonass:
    return QColor(0xd6, 0x27, 0x28);
  case Constellation::Galileo:
    return QColor(0x2c, 0xa0, 0x2c);
  case Constellation::BeiDou:
    return QColor(0xff, 0x7f, 0x0e);
  case Constellation::Qzss:
    return QColor(0x94, 0x67, 0xbd);
  case Constellation::NavIC:
    return QColor(0x8c, 0x56, 0x4b);
  case Constellation::Sbas:
    return QColor(0x7f, 0x7f, 0x7f);
  case Constellation::Other:
    break;
  }
  // Other, and any value outside the switch, gets this dark grey.
  return QColor(0x40, 0x40, 0x40);
}

QString satelliteName(gnss::Satellite const &s) {
  static constexpr char kLetters[] = "GRECJIS?";
  // The letter is taken by the constellation's enum index and the PRN padded to two digits: PRN 5
  // gives "05", and PRN 123 stays "123".
  return QStringLiteral("%1%2").arg(QChar::fromLatin1(kLetters[std::size_t(s.system)])).arg(s.prn, 2, 10, QChar(u'0'));
}

void SatelliteView::setSatellites(std::vector<gnss::Satellite> satellites) {
  // An equal list causes neither a repaint nor an accessibility event.
  if (satellites == satellites_)
    return;
  satellites_ = std::move(satellites);
  update();
  // Tells screen readers the description changed, so they ask text(Description) again and get the
  // new summary().
  QAccessibleEvent event(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&event);
}

SkyPlot::SkyPlot(QWidget *parent) : SatelliteView(parent) {
  setAccessibleName(QStringLiteral("Sky plot"));
  setMinimumSize(160, 180);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString SkyPlot::summary() const { return systemsSummary(satellites_, true); }

void SkyPlot::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().base());
  int const legendHeight = fontMetrics().height() + 4;
  // A square disc below the legend row with a 24-pixel margin. At 240x260 with a font 16 high,
  // legendHeight is 20, side is 216, the centre is (120, 120) and the radius is 108.
  double const side = std::min(width(), height() - legendHeight) - 24;
  QPointF const centre(width() / 2.0, 12 + side / 2);
  double const radius = side / 2;
  // Horizon, 30 and 60 degrees of elevation, and the cardinal points.
  p.setPen(QPen(palette().mid().color(), 1));
  p.setBrush(Qt::NoBrush);
  // Distance from the centre is linear in 90 minus elevation, so the rings at 1, 2/3 and 1/3 of
  // the radius are 0, 30 and 60 degrees.
  for (double ring : {1.0, 2.0 / 3.0, 1.0 / 3.0})
    p.drawEllipse(centre, radius * ring, radius * ring);
  p.drawLine(QPointF(centre.x() - radius, centre.y()), QPointF(centre.x() + radius, centre.y()));
  p.drawLine(QPointF(centre.x(), centre.y() - radius), QPointF(centre.x(), centre.y() + radius));
  p.setPen(palette().text().color());
  QFontMetrics const metrics = fontMetrics();
  auto label = [&](QString const &text, QPointF at) {
    QRectF box = metrics.boundingRect(text);
    box.moveCenter(at);
    p.drawText(box, Qt::AlignCenter, text);
  };
  label(QStringLiteral("N"), {centre.x(), centre.y() - radius - 7});
  label(QStringLiteral("S"), {centre.x(), centre.y() + radius + 7});
  label(QStringLiteral("E"), {centre.x() + radius + 7, centre.y()});
  label(QStringLiteral("W"), {centre.x() - radius - 7, centre.y()});
  for (gnss::Satellite const &s : satellites_) {
    // Satellites without a position, or below the horizon, are left out of the disc but still
    // count in the legend.
    if (!s.elevation || !s.azimuth || *s.elevation < 0)
      continue;
    double r = radius * (90 - *s.elevation) / 90;
    double a = *s.azimuth * std::numbers::pi / 180;
    // Azimuth runs clockwise from north, upwards on screen. Elevation 45 and azimuth 90 with
    // radius 108 put the symbol 54 pixels right of the centre.
    QPointF at(centre.x() + r * std::sin(a), centre.y() - r * std::cos(a));
    drawSatellite(p, s, at, 5);
    p.setPen(palette().text().color());
    // The name on the right of the symbol, or on its left where the right edge would cut it.
    QString name = satelliteName(s);
    double advance = metrics.horizontalAdvance(name);
    // The name flips to the left side when the right side would pass the widget's width.
    double x = at.x() + 7 + advance <= width() ? at.x() + 7 : at.x() - 7 - advance;
    p.drawText(QPointF(x, at.y() + 4), name);
  }
  // The legend: the symbol of each constellation in view, filled as used satellites are.
  double x = 6;
  double const y = height() - legendHeight / 2.0;
  for (std::size_t i = 0; i < gnss::kConstellations; ++i) {
    auto system = Constellation(i);
    if (std::none_of(satellites_.begin(), satellites_.end(),
                     [system](gnss::Satellite const &s) { return s.system == system; }))
      continue;
    // A sample satellite marked used, so the legend shows the filled symbol.
    gnss::Satellite sample{system, 0, std::nullopt, std::nullopt, std::nullopt, true};
    drawSatellite(p, sample, {x + 5, y}, 4);
    p.setPen(palette().text().color());
    QString name = QLatin1String(gnss::constellationName(system).data());
    p.drawText(QPointF(x + 12, y + metrics.ascent() / 2.0 - 1), name);
    // The next entry starts after the 12-pixel symbol slot, the name and an 8-pixel gap.
    x += 12 + metrics.horizontalAdvance(name) + 8;
  }
}

SignalBars::SignalBars(QWidget *parent) : SatelliteView(parent) {
  setAccessibleName(QStringLiteral("Signal levels"));
  setMinimumSize(160, 110);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString SignalBars::summary() const { return systemsSummary(satellites_, false); }

void SignalBars::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().base());
  QFontMetrics const metrics = fontMetrics();
  // Only satellites with a C/N0 get bars, in list order; a group is a run of neighbours of one
  // constellation.
  std::vector<gnss::Satellite const *> shown;
  for (gnss::Satellite const &s : satellites_)
    if (s.cn0)
      shown.push_back(&s);
  int groups = 0;
  for (std::size_t i = 0; i < shown.size(); ++i)
    groups += (i == 0 || shown[i]->system != shown[i - 1]->system) ? 1 : 0;
  // Two text lines sit under the bars: the PRN and then the constellation name.
  double const top = 4, labels = 2.0 * metrics.height() + 4;
  double const bottom = height() - labels;
  double const scaleMax = 60; // dB-Hz
  // A line at 40 dB-Hz, about where a signal is good enough for RTK.
  p.setPen(QPen(palette().mid().color(), 1, Qt::DashLine));
  // At height 130 with a font 16 high, labels is 36, bottom is 94 and the 40 line falls at 94 -
  // 90*40/60 = 34.
  double y40 = bottom - (bottom - top) * 40 / scaleMax;
  p.drawLine(QPointF(0, y40), QPointF(width(), y40));
  p.setPen(palette().text().color());
  p.drawText(QPointF(2, y40 - 2), QStringLiteral("40"));
  // The 40 line and its label are drawn even when there are no bars.
  if (shown.empty())
    return;
  double const gap = 6;
  double const left = metrics.horizontalAdvance(QStringLiteral("40")) + 6;
  // The width left after the margin and one gap per group is shared by the bars, at least 3 pixels
  // each. At width 240, left 20, 2 groups and 10 bars, each slot is 20.8.
  double const slot = std::max(3.0, (width() - left - gap * groups) / double(shown.size()));
  double x = left;
  double groupStart = x;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    gnss::Satellite const &s = *shown[i];
    // Values above 60 dB-Hz are drawn at full height.
    double h = (bottom - top) * std::min<double>(*s.cn0, scaleMax) / scaleMax;
    QColor colour = constellationColour(s.system);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(s.used ? QBrush(colour) : QBrush(Qt::white));
    p.drawRect(QRectF(x + 1, bottom - h, slot - 2, h));
    // A PRN is written only when the slot is as wide as two digits.
    if (slot >= metrics.horizontalAdvance(QStringLiteral("00"))) {
      p.setPen(palette().text().color());
      p.drawText(QRectF(x, bottom, slot, metrics.height()), Qt::AlignCenter, QString::number(s.prn));
    }
    x += slot;
    bool last = i + 1 == shown.size() || shown[i + 1]->system != s.system;
    if (last) {
      p.setPen(palette().text().color());
      // The name may also use the group's trailing gap and is elided to fit that width.
      double groupWidth = x - groupStart + gap;
      p.drawText(
          QRectF(groupStart, bottom + metrics.height(), groupWidth, metrics.height()), Qt::AlignLeft,
          metrics.elidedText(QLatin1String(gnss::constellationName(s.system).data()), Qt::ElideRight, int(groupWidth)));
      x += gap;
      groupStart = x;
    }
  }
}

void installSatelliteViewAccessibility() {
  static std::once_flag installed;
  // The factory is registered once per process, however many panels call this.
  std::call_once(installed, [] { QAccessible::installFactory(makeInterface); });
}

// Reported with the Chart role.
SatelliteViewAccessible::SatelliteViewAccessible(SatelliteView *view) : QAccessibleWidget(view, QAccessible::Chart) {}

QString SatelliteViewAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Description)
    return static_cast<SatelliteView *>(widget())->summary();
  return QAccessibleWidget::text(type);
}
