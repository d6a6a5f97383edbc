// The NTRIP dialog's positions from the receiver: "From receiver" puts a GGA built from the last
// fix into the rover's sentence, "Average…" fills the base's reference position from a series of
// fixes, in either form of the position list.
#include "testkit/app_fixture.h"

#include "core/gnss/gnss_feed.h"
#include "core/gnss/position_average.h"
#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"
#include "ntrip/position_average_dialog.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

// Opens the dialog through a menu item and runs `whileOpen` inside its modal loop; a dialog still
// open afterwards is cancelled.
void openThrough(AppFixture &app, QAction *item, std::function<void()> const &whileOpen) {
  QTimer::singleShot(0, &app.ntrip(), [&] {
    whileOpen();
    if (app.ntrip().isVisible())
      app.ntrip().cancelButton->click();
  });
  item->trigger();
}

QByteArray withChecksum(QByteArray const &body) {
  return "$" + body + "*" + QByteArray::number(gnss::nmeaChecksum(body.toStdString()), 16).rightJustified(2, '0') +
         "\r\n";
}

// A GGA of quality `q` at 53°27.0 N, 2°14.4 W, its latitude moved by `dLat` minutes.
QByteArray gga(int q, double dLat, int second) {
  return withChecksum(QStringLiteral("GNGGA,1300%1.00,53%2,N,00214.40000000,W,%3,24,0.6,36.302,M,51.677,M,1.0,0123")
                          .arg(second, 2, 10, QChar(u'0'))
                          .arg(27.0 + dLat, 11, 'f', 8, QChar(u'0'))
                          .arg(q)
                          .toLatin1());
}

// The fixed series: RTK fixed ones spread symmetrically around 27.0 minutes, RTK float ones far off
// and fixes of quality 0 between them.
QByteArray series() {
  QByteArray text;
  for (int i = 0; i < 6; ++i) {
    text += gga(4, 0.00001 * (i + 1), i);
    text += gga(4, -0.00001 * (i + 1), i);
    text += gga(5, 0.001, i);
    text += withChecksum(QByteArray("GNGGA,13002") + QByteArray::number(i) + ".00,,,,,0,00,99.99,,,,,,");
  }
  return text;
}

// Runs Average… in the open base dialog: starts, feeds the series, stops early.
void average(AppFixture &app, QStringList &seen) {
  QTimer::singleShot(0, &app.ntrip(), [&] {
    PositionAverageDialog *d = app.ntrip().averaging;
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->secondsBox->value(), 60);
    d->startButton->click();
    app.application().gnss().take(series().toStdString());
    QTest::qWait(1100); // one refresh of the values shown
    seen << d->countLabel->accessibleName() << d->typesLabel->text() << d->spreadLabel->text();
    d->stopButton->click();
  });
  app.ntrip().averageButton->click();
}

} // namespace

class TestNtripGnss : public QObject {
  Q_OBJECT

private slots:
  void fromReceiverGivesTheFixAsGga();
  void averageFillsTheReferencePosition_data();
  void averageFillsTheReferencePosition();
};

void TestNtripGnss::fromReceiverGivesTheFixAsGga() {
  AppFixture app;
  QFile epochs(QStringLiteral(ROVANTA_TEST_DATA "/nmea-rtk-epochs.log"));
  QVERIFY(epochs.open(QIODevice::ReadOnly));
  openThrough(app, app.main().roverAction, [&] {
    QVERIFY(app.ntrip().fromReceiverButton->isVisible());
    QVERIFY(!app.ntrip().fromReceiverButton->isEnabled());
    QVERIFY(app.ntrip().fromReceiverButton->toolTip().startsWith(QStringLiteral("Off: no fix from the receiver")));
  });
  // Handed to the feed as the console hands it its chunks (the console's part is the panel's test).
  app.application().gnss().take(epochs.readAll().toStdString());
  QTRY_VERIFY(app.application().gnss().state().lastFix);
  QString sentence;
  openThrough(app, app.main().roverAction, [&] {
    QPushButton *button = app.ntrip().fromReceiverButton;
    QVERIFY(button->isEnabled());
    QVERIFY2(button->toolTip().startsWith(QStringLiteral("A GGA sentence from the receiver's last fix: RTK fixed, 24 "
                                                         "satellites")),
             qPrintable(button->toolTip()));
    button->click();
    sentence = app.ntrip().sentenceEdit->text();
    QVERIFY(!app.ntrip().averageButton->isVisible());
  });
  QVERIFY2(sentence.startsWith(QStringLiteral("$GNGGA,130013.00,")), qPrintable(sentence));
  gnss::NmeaDecoder back;
  back.feed(sentence.toStdString() + "\r\n");
  QCOMPARE(int(back.counts().used), 1);
  QCOMPARE(int(back.counts().checksumFailures), 0);
  gnss::Fix const fix = *back.state().lastFix;
  QCOMPARE(fix.quality, gnss::FixQuality::RtkFixed);
  QCOMPARE(fix.satellites, 24);
  QCOMPARE(fix.hdop, 0.6);
  QVERIFY(std::fabs(fix.latitude - (53 + 27.03598945 / 60)) < 1e-8);
  QVERIFY(std::fabs(fix.longitude + (2 + 14.41467156 / 60)) < 1e-8);
  QVERIFY(std::fabs(fix.ellipsoidalHeight() - 87.9792) < 1e-3);
}

void TestNtripGnss::averageFillsTheReferencePosition_data() {
  QTest::addColumn<int>("positionType");
  QTest::newRow("Lat/Lon/Height") << 1;
  QTest::newRow("X/Y/Z-ECEF") << 0;
}

void TestNtripGnss::averageFillsTheReferencePosition() {
  QFETCH(int, positionType);
  AppFixture app;
  QStringList seen;
  std::array<QString, 3> fields;
  QString note;
  openThrough(app, app.main().baseAction, [&] {
    QVERIFY(app.ntrip().averageButton->isVisible());
    QVERIFY(!app.ntrip().fromReceiverButton->isVisible());
    app.ntrip().positionTypeBox->setCurrentIndex(positionType);
    average(app, seen);
    for (std::size_t i = 0; i < fields.size(); ++i)
      fields[i] = app.ntrip().positionEdits[i]->text();
    note = app.ntrip().averageNote->text();
  });
  // Quality 0 is never taken; with twelve RTK fixed, the float ones are left out.
  QCOMPARE(seen.value(0), QStringLiteral("Fixes: 12 used of 18 taken"));
  QCOMPARE(seen.value(1), QStringLiteral("RTK fixed only (enough of them; the others are left out)"));
  // The spread of offsets of 1 to 6 hundred-thousandths of a minute north and south: 1.854 cm each
  // at this latitude, so sqrt(91/6) of that.
  QVERIFY2(note.startsWith(QStringLiteral("Averaged: 12 of 18 fixes (RTK fixed only), \u03c3 north/east/up 0.072 / "
                                          "0.000 / 0.000 m")),
           qPrintable(note));
  double const latitude = 53 + 27.0 / 60, longitude = -(2 + 14.4 / 60), height = 36.302 + 51.677;
  if (positionType == 1) {
    QCOMPARE(fields[0], QStringLiteral("53.450000000"));
    QCOMPARE(fields[1], QStringLiteral("-2.240000000"));
    QCOMPARE(fields[2], QStringLiteral("87.979"));
  } else {
    gnss::Ecef known = gnss::toEcef({latitude, longitude, height});
    double dx = fields[0].toDouble() - known.x, dy = fields[1].toDouble() - known.y,
           dz = fields[2].toDouble() - known.z;
    QVERIFY2(std::sqrt(dx * dx + dy * dy + dz * dz) < 0.001,
             qPrintable(fields[0] + u' ' + fields[1] + u' ' + fields[2]));
    QVERIFY(QRegularExpression(QStringLiteral("\\.\\d{4}$")).match(fields[0]).hasMatch());
  }
}

QTEST_MAIN(TestNtripGnss)
#include "tst_ntrip_gnss.moc"
