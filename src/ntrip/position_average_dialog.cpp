/*
 * Averages the receiver's fixes into a reference position over the duration set in the spin box.
 * start() clears the averager, starts the single-shot timer_ for the whole duration, and starts
 * tick_ to redraw the labels each second. Fixes from the feed's fixTaken signal reach the averager
 * only while timer_ is active, which is what running() reports. stop() halts both timers and
 * accepts the dialog when at least one fix was used, so result() then holds the mean; with none it
 * says so and stays open. Closing the dialog by any path stops both timers.
 */
#include "position_average_dialog.h"

#include "core/gnss/gnss_feed.h"
#include "ui/form_font.h"
#include "ui/value_label.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Joins the words for each fix quality the result used, separated by commas, for the types label
// and describe().
QString qualities(gnss::PositionAverager::Result const &r) {
  QStringList words;
  for (gnss::FixQuality q : r.qualities)
    words << QString::fromLatin1(gnss::fixWords(q).data());
  return words.join(QStringLiteral(", "));
}

} // namespace

PositionAverageDialog::PositionAverageDialog(GnssFeed &feed, QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Average the reference position"));
  setFont(formFont());
  secondsBox = new QSpinBox(this);
  // The range is 5 s up to 24 h. The longest, 86,400 s, becomes 86,400,000 ms in start(), which is
  // still within int.
  secondsBox->setRange(5, 24 * 3600);
  secondsBox->setValue(kDefaultSeconds);
  secondsBox->setSuffix(QStringLiteral(" s"));
  secondsBox->setAccessibleName(QStringLiteral("Duration"));
  // Makes a value label the user can select and copy. It wraps long texts such as the no-fix
  // message.
  auto value = [this] {
    auto *label = new QLabel(this);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
  };
  countLabel = value();
  typesLabel = value();
  spreadLabel = value();
  timeLabel = value();
  startButton = new QPushButton(QStringLiteral("&Start"), this);
  stopButton = new QPushButton(QStringLiteral("Sto&p and use"), this);
  cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
  // Nothing is running yet, so only Start is usable until start() switches the buttons.
  stopButton->setEnabled(false);

  auto *form = new QFormLayout;
  auto *durationLabel = new QLabel(QStringLiteral("&Duration:"), this);
  durationLabel->setBuddy(secondsBox);
  form->addRow(durationLabel, secondsBox);
  form->addRow(QStringLiteral("Fixes:"), countLabel);
  form->addRow(QStringLiteral("Fix types used:"), typesLabel);
  form->addRow(QStringLiteral("Spread (\u03c3 north/east/up):"), spreadLabel);
  form->addRow(QStringLiteral("Time:"), timeLabel);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(startButton);
  buttons->addWidget(stopButton);
  buttons->addStretch();
  buttons->addWidget(cancelButton);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &PositionAverageDialog::stop);
  tick_.setInterval(1000);
  connect(&tick_, &QTimer::timeout, this, &PositionAverageDialog::refresh);
  // Fixes arriving outside a run are dropped, so a run's mean holds only fixes taken after its
  // start().
  connect(&feed, &GnssFeed::fixTaken, this, [this](gnss::Fix const &fix) {
    if (running())
      averager_.add(fix);
  });
  connect(startButton, &QPushButton::clicked, this, &PositionAverageDialog::start);
  connect(stopButton, &QPushButton::clicked, this, &PositionAverageDialog::stop);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // Stopping the timers on finished ends collection and redrawing whether the dialog was accepted,
  // rejected or closed.
  connect(this, &QDialog::finished, this, [this] {
    timer_.stop();
    tick_.stop();
  });
  startButton->setDefault(true);
  refresh();
}

void PositionAverageDialog::start() {
  // Each run starts from an empty averager, so fixes from an earlier run are not kept.
  averager_.clear();
  elapsed_.start();
  timer_.start(secondsBox->value() * 1000);
  tick_.start();
  startButton->setEnabled(false);
  // The duration is locked while running, so the total shown in the time label matches the timer
  // started here.
  secondsBox->setEnabled(false);
  stopButton->setEnabled(true);
  stopButton->setDefault(true);
  stopButton->setFocus();
  refresh();
}

void PositionAverageDialog::stop() {
  // A second call, or one made when no run is active, does nothing.
  if (!running())
    return;
  timer_.stop();
  tick_.stop();
  startButton->setEnabled(true);
  secondsBox->setEnabled(true);
  stopButton->setEnabled(false);
  // The timer is already stopped here, so refresh shows the time as not started; the no-fix text
  // below replaces it.
  refresh();
  if (averager_.result().used > 0) {
    accept();
    return;
  }
  // elapsed_ counts from start(), and integer division truncates, so 59,999 ms shows as 59 s.
  showValue(timeLabel, QStringLiteral("Time"),
            QStringLiteral("No fix came from the receiver in %1 s: nothing to use. Run gnsstest (Device menu) so "
                           "that its NMEA shows in the console, then start again.")
                .arg(elapsed_.elapsed() / 1000));
  startButton->setFocus();
}

// Given 60 used of 72 offered with fixedOnly set, this gives "60 of 72 fixes (<qualities> only), σ
// …". Each sigma has three decimals, so 0.0042 shows as 0.004.
QString PositionAverageDialog::describe(gnss::PositionAverager::Result const &r) {
  return QStringLiteral("%1 of %2 fixes (%3%4), \u03c3 north/east/up %5 / %6 / %7 m")
      .arg(r.used)
      .arg(r.offered)
      .arg(qualities(r), r.fixedOnly ? QStringLiteral(" only") : QString())
      .arg(r.sigmaNorth, 0, 'f', 3)
      .arg(r.sigmaEast, 0, 'f', 3)
      .arg(r.sigmaUp, 0, 'f', 3);
}

void PositionAverageDialog::refresh() {
  gnss::PositionAverager::Result const r = averager_.result();
  showValue(countLabel, QStringLiteral("Fixes"),
            r.offered == 0 ? QStringLiteral("none yet")
                           : QStringLiteral("%1 used of %2 taken").arg(r.used).arg(r.offered));
  QString types = r.used == 0 ? QStringLiteral("\u2014") : qualities(r);
  // fixedOnly marks that the averager used only the listed type and dropped the other fixes, and
  // the label says so.
  if (r.fixedOnly)
    types += QStringLiteral(" only (enough of them; the others are left out)");
  showValue(typesLabel, QStringLiteral("Fix types used"), types);
  showValue(spreadLabel, QStringLiteral("Spread"),
            r.used == 0 ? QStringLiteral("\u2014")
                        : QStringLiteral("%1 / %2 / %3 m")
                              .arg(r.sigmaNorth, 0, 'f', 3)
                              .arg(r.sigmaEast, 0, 'f', 3)
                              .arg(r.sigmaUp, 0, 'f', 3));
  QString time = QStringLiteral("not started");
  if (running())
    time = QStringLiteral("%1 s of %2 s").arg(elapsed_.elapsed() / 1000).arg(secondsBox->value());
  showValue(timeLabel, QStringLiteral("Time"), time);
}
