/*
 * Shows the GNSS feed's current fix state in a dock. The constructor builds a form of value
 * labels, a copy button, the two satellite views and a table inside a scroll area whose size hint
 * is frozen, then connects the feed's changed signal to refresh(). refresh() reads feed_.state()
 * once, rewrites every label through showValue, fills the table cell by cell, hands the satellite
 * list to both views and rebuilds summary_. refreshStale() runs at the end of each refresh() and
 * every 500 ms while the state is not empty. It adds the data-age wording and emits
 * statusTextChanged only when the combined text differs.
 */
#include "gnss_panel.h"

#include "gnss_views.h"

#include "core/gnss/gnss_feed.h"

#include "ui/value_label.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The placeholder for every unknown value, shared by the labels, the table cells and decimals().
QString const kDash = QStringLiteral("\u2014");

// A scroll area whose size hint stays what it was when the panel was built: values changing width
// must not resize the dock, which would lay the whole output pane out again beside it.
class SteadyScrollArea : public QScrollArea {
public:
  // hint_ is an invalid QSize until fixHint() runs, so fixHint() must follow setWidget() for the
  // hint to measure the content.
  QSize sizeHint() const override { return hint_; }
  void fixHint() { hint_ = QScrollArea::sizeHint(); }

private:
  QSize hint_;
};

// Fixed places plus the unit, or the dash when empty; for example 1.234 with 2 places and " s"
// gives "1.23 s".
QString decimals(std::optional<double> value, int places, QString const &unit = QString()) {
  return value ? QString::number(*value, 'f', places) + unit : kDash;
}

// The fix's colour, always beside its words.
QString fixStyle(std::optional<gnss::FixQuality> quality) {
  // Grey with black text stays when the quality is absent or falls to the default case.
  QString background = QStringLiteral("#9e9e9e"), text = QStringLiteral("black");
  if (quality) {
    switch (*quality) {
    case gnss::FixQuality::Invalid:
      background = QStringLiteral("#c62828");
      text = QStringLiteral("white");
      break;
    case gnss::FixQuality::RtkFixed:
      background = QStringLiteral("#2e7d32");
      text = QStringLiteral("white");
      break;
    case gnss::FixQuality::RtkFloat:
      background = QStringLiteral("#f9a825");
      break;
    case gnss::FixQuality::Gps:
    case gnss::FixQuality::Dgps:
    case gnss::FixQuality::Pps:
      background = QStringLiteral("#ffcc80");
      break;
    default:
      break;
    }
  }
  // The same quality always gives the same text, which lets refresh() compare it with the current
  // sheet.
  return QStringLiteral("QLabel { background: %1; color: %2; padding: 1px 4px; font-weight: bold; }")
      .arg(background, text);
}

} // namespace

GnssPanel::GnssPanel(GnssFeed &feed, QWidget *parent) : QDockWidget(QStringLiteral("GNSS"), parent), feed_(feed) {
  setObjectName(QStringLiteral("gnssPanel"));
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  // Installed before SkyPlot and SignalBars are created, so Qt builds their accessible interfaces
  // through the factory; call_once makes a second panel harmless.
  installSatelliteViewAccessibility();

  auto *content = new QWidget;
  auto *layout = new QVBoxLayout(content);
  layout->setContentsMargins(6, 6, 6, 6);
  auto *form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // The label pointer is taken by reference so that the member itself is assigned. Each row starts
  // at the dash through the same showValue call that refresh() uses, and the caption doubles as
  // the object name.
  auto row = [&](QLabel *&label, QString const &caption) {
    label = new QLabel(kDash);
    label->setObjectName(caption);
    // Reachable and readable with the keyboard alone.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    showValue(label, caption, kDash);
    form->addRow(caption + u':', label);
  };
  row(fixLabel, QStringLiteral("Fix"));
  row(satellitesLabel, QStringLiteral("Satellites"));
  row(systemsLabel, QStringLiteral("Per constellation"));
  row(dopLabel, QStringLiteral("DOP"));
  row(correctionsLabel, QStringLiteral("Corrections"));
  row(latitudeLabel, QStringLiteral("Latitude"));
  row(longitudeLabel, QStringLiteral("Longitude"));
  row(heightLabel, QStringLiteral("Height"));
  row(sigmaLabel, QStringLiteral("\u03c3 north/east/up"));
  row(timeLabel, QStringLiteral("UTC"));
  row(dataLabel, QStringLiteral("Data"));
  fixLabel->setWordWrap(false);
  layout->addLayout(form);
  copyButton = new QPushButton(QStringLiteral("&Copy position"));
  copyButton->setToolTip(QStringLiteral("Latitude, longitude (decimal degrees) and ellipsoidal height (m)"));
  connect(copyButton, &QPushButton::clicked, this, &GnssPanel::copyPosition);
  layout->addWidget(copyButton, 0, Qt::AlignLeft);
  skyPlot = new SkyPlot;
  layout->addWidget(skyPlot);
  signalBars = new SignalBars;
  layout->addWidget(signalBars);
  // No rows yet: refresh() sets the row count to the number of satellites in view.
  satelliteTable = new QTableWidget(0, 6);
  satelliteTable->setObjectName(QStringLiteral("satelliteTable"));
  satelliteTable->setAccessibleName(QStringLiteral("Satellites in view"));
  satelliteTable->setHorizontalHeaderLabels({QStringLiteral("System"), QStringLiteral("PRN"),
                                             QStringLiteral("Elevation"), QStringLiteral("Azimuth"),
                                             QStringLiteral("C/N0"), QStringLiteral("Used")});
  satelliteTable->verticalHeader()->setVisible(false);
  // Rows one text line plus 6 pixels high, whatever the style's default.
  satelliteTable->verticalHeader()->setDefaultSectionSize(satelliteTable->fontMetrics().height() + 6);
  satelliteTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  satelliteTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Sized once to the captions (the values are shorter): measuring the contents would measure
  // every cell again at every change of one.
  satelliteTable->resizeColumnsToContents();
  satelliteTable->horizontalHeader()->setStretchLastSection(true);
  satelliteTable->setMinimumHeight(160);
  layout->addWidget(satelliteTable, 1);

  auto *scroll = new SteadyScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  // The scroll area's minimum width is 20 pixels beyond the content's hint, taken before the hint
  // is fixed below.
  scroll->setMinimumWidth(content->sizeHint().width() + 20);
  // Measured now that the content is set; later value changes no longer move the dock's hint.
  scroll->fixHint();
  setWidget(scroll);

  // Each change of the feed rewrites the whole panel; the call below fills it from whatever the
  // feed already holds.
  connect(&feed, &GnssFeed::changed, this, &GnssPanel::refresh);
  // A 500 ms tick keeps the stale seconds counting while no sentence arrives, because the feed
  // emits nothing then.
  staleTimer_.setInterval(500);
  connect(&staleTimer_, &QTimer::timeout, this, &GnssPanel::refreshStale);
  refresh();
}

void GnssPanel::refresh() {
  gnss::FixState const &s = feed_.state();
  // An empty state equals a default-constructed FixState; it clears the summary and stops the
  // stale timer below.
  bool const nothing = s == gnss::FixState();
  QString fix = s.quality ? QString::fromLatin1(gnss::fixWords(*s.quality).data()) : kDash;
  showValue(fixLabel, QStringLiteral("Fix"), fix);
  // Set only when it changes: a style sheet is polished again with every setting.
  if (QString const style = fixStyle(s.quality); fixLabel->styleSheet() != style)
    fixLabel->setStyleSheet(style);

  int const inView = int(s.satellites.size());
  QString satellites = kDash;
  // Shown when the used count is known or anything is in view; used 8 of 12 gives "8 used, 12 in
  // view", and an unknown used count with 5 in view gives "— used, 5 in view".
  if (s.satellitesUsed || inView > 0)
    satellites = QStringLiteral("%1 used, %2 in view")
                     .arg(s.satellitesUsed ? QString::number(*s.satellitesUsed) : kDash)
                     .arg(inView);
  showValue(satellitesLabel, QStringLiteral("Satellites"), satellites);
  QStringList systems;
  for (std::size_t i = 0; i < gnss::kConstellations; ++i) {
    auto system = gnss::Constellation(i);
    int seen = s.inView(system);
    // Only constellations with satellites in view or used are listed, each as "name used/in view",
    // for example "name 6/9".
    if (seen > 0 || s.usedCount[i] > 0)
      systems << QStringLiteral("%1 %2/%3")
                     .arg(QLatin1String(gnss::constellationName(system).data()))
                     .arg(s.usedCount[i])
                     .arg(seen);
  }
  showValue(systemsLabel, QStringLiteral("Per constellation"),
            systems.isEmpty() ? kDash : systems.join(QStringLiteral(", ")) + QStringLiteral(" (used/in view)"));
  // Always the full line, with dashes for missing values: "HDOP 0.90, PDOP —, VDOP —".
  showValue(
      dopLabel, QStringLiteral("DOP"),
      QStringLiteral("HDOP %1, PDOP %2, VDOP %3").arg(decimals(s.hdop, 2), decimals(s.pdop, 2), decimals(s.vdop, 2)));
  QString corrections = kDash;
  // Age or station known gives "age 1.5 s, station 42"; neither known with a fix quality gives
  // "none"; no quality at all leaves the dash.
  if (s.correctionAge || s.station)
    corrections =
        QStringLiteral("age %1, station %2")
            .arg(decimals(s.correctionAge, 1, QStringLiteral(" s")), s.station ? QString::number(*s.station) : kDash);
  else if (s.quality)
    corrections = QStringLiteral("none");
  showValue(correctionsLabel, QStringLiteral("Corrections"), corrections);

  // A position without a fix is a guess: it is not shown.
  bool const located = s.quality && *s.quality != gnss::FixQuality::Invalid;
  showValue(latitudeLabel, QStringLiteral("Latitude"),
            located ? decimals(s.latitude, 9, QStringLiteral("\u00b0")) : kDash);
  showValue(longitudeLabel, QStringLiteral("Longitude"),
            located ? decimals(s.longitude, 9, QStringLiteral("\u00b0")) : kDash);
  QString height = kDash;
  // Height needs both a located fix and an ellipsoidal height; the geoid altitude may still show
  // as a dash inside it.
  if (located && s.ellipsoidalHeight())
    height = QStringLiteral("%1 m ellipsoidal (%2 m above the geoid)")
                 .arg(decimals(s.ellipsoidalHeight(), 3), decimals(s.altitude, 3));
  showValue(heightLabel, QStringLiteral("Height"), height);
  // Enabled under the same three values copyPosition() requires, plus a located fix.
  copyButton->setEnabled(located && s.latitude && s.longitude && s.ellipsoidalHeight());
  QString sigma = kDash;
  // Any one sigma known shows all three, missing ones as dashes.
  if (s.sigmaNorth || s.sigmaEast || s.sigmaUp)
    sigma = QStringLiteral("%1 / %2 / %3 m")
                .arg(decimals(s.sigmaNorth, 3), decimals(s.sigmaEast, 3), decimals(s.sigmaUp, 3));
  showValue(sigmaLabel, QStringLiteral("\u03c3 north/east/up"), sigma);
  QString time = kDash;
  if (s.time) {
    // Hour 9, minute 5, second 3.456 gives "09:05:03.46"; a year above zero puts the date in
    // front.
    time = QString::asprintf("%02d:%02d:%05.2f", s.time->hour, s.time->minute, s.time->second);
    if (s.time->year > 0)
      time = QString::asprintf("%04d-%02d-%02d ", s.time->year, s.time->month, s.time->day) + time;
  }
  showValue(timeLabel, QStringLiteral("UTC"), time);

  // Shrinking drops the surplus rows with their items; growing adds empty rows whose items cell()
  // creates on first use.
  satelliteTable->setRowCount(inView);
  auto cell = [&](int r, int c, QString const &text) {
    QTableWidgetItem *item = satelliteTable->item(r, c);
    if (!item) {
      item = new QTableWidgetItem;
      satelliteTable->setItem(r, c, item);
    }
    // Unchanged text is not set again, so an unchanged cell raises no item change.
    if (item->text() != text)
      item->setText(text);
  };
  auto whole = [](std::optional<int> v) { return v ? QString::number(*v) : kDash; };
  for (int r = 0; r < inView; ++r) {
    gnss::Satellite const &sat = s.satellites[std::size_t(r)];
    cell(r, 0, QLatin1String(gnss::constellationName(sat.system).data()));
    cell(r, 1, QString::number(sat.prn));
    cell(r, 2, whole(sat.elevation));
    cell(r, 3, whole(sat.azimuth));
    cell(r, 4, whole(sat.cn0));
    cell(r, 5, sat.used ? QStringLiteral("yes") : QStringLiteral("no"));
  }
  // Both views ignore a list equal to the one they hold, so an unchanged sky costs no repaint.
  skyPlot->setSatellites(s.satellites);
  signalBars->setSatellites(s.satellites);

  summary_.clear();
  if (!nothing) {
    QStringList parts{fix};
    if (s.satellitesUsed)
      parts << QStringLiteral("%1 sats").arg(*s.satellitesUsed);
    if (s.correctionAge)
      parts << QStringLiteral("age %1 s").arg(QString::number(*s.correctionAge, 'f', 0));
    summary_ = parts.join(QStringLiteral(" \u00b7 "));
  }
  // The timer runs only while there is a state to age; refreshStale() is still called once so the
  // Data row and status follow at once.
  if (nothing)
    staleTimer_.stop();
  else if (!staleTimer_.isActive())
    staleTimer_.start();
  refreshStale();
}

void GnssPanel::refreshStale() {
  // No time since a sentence means none was received yet, which keeps "waiting for NMEA".
  std::optional<qint64> since = feed_.msSinceSentence();
  QString data = QStringLiteral("waiting for NMEA");
  QString status = summary_;
  // For example 4700 ms since the last sentence gives 4 s, truncated, in both the Data row and the
  // status text.
  if (since && *since >= kStaleMs) {
    qint64 seconds = *since / 1000;
    data = QStringLiteral("stale: %1 s since the last sentence").arg(seconds);
    status += QStringLiteral(" \u00b7 stale %1 s").arg(seconds);
  } else if (since) {
    data = QStringLiteral("receiving");
  }
  showValue(dataLabel, QStringLiteral("Data"), data);
  // Emitted only on change: a tick within the same second, or a fresh state with the same summary,
  // stays silent.
  if (status != statusText_) {
    statusText_ = status;
    emit statusTextChanged(statusText_);
  }
}

void GnssPanel::copyPosition() {
  gnss::FixState const &s = feed_.state();
  // Any missing part leaves the clipboard as it was.
  if (!s.latitude || !s.longitude || !s.ellipsoidalHeight())
    return;
  // Degrees to 9 decimals and height in metres to 3 decimals, comma separated.
  QApplication::clipboard()->setText(QStringLiteral("%1, %2, %3")
                                         .arg(QString::number(*s.latitude, 'f', 9),
                                              QString::number(*s.longitude, 'f', 9),
                                              QString::number(*s.ellipsoidalHeight(), 'f', 3)));
}

void GnssPanel::closeEvent(QCloseEvent *event) {
  QDockWidget::closeEvent(event);
  // Only an accepted close emits; hiding the dock from code does not go through closeEvent.
  if (event->isAccepted())
    emit closedByUser();
}
