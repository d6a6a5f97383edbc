// The GNSS panel and the status bar's fix, fed through the real console by the fixture's gnsstest
// (`adb shell .../gnsstest`), which prints a receiver's epochs one step at a time: the fix goes
// from none to GPS, RTK float and RTK fixed, with the corrections' age and station.
#include "testkit/app_fixture.h"

#include "core/device/device_link.h"
#include "core/gnss/gnss_feed.h"
#include "mainwindow/gnss_panel.h"
#include "mainwindow/gnss_views.h"
#include "mainwindow/main_window.h"

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTest>

namespace {

// Milliseconds, scaled by testSlowdown() wherever it is used.
int const kWait = 5000;
// adb devices -l lines for two receivers, which the fake adb server reports.
QByteArray const kRx123 = "RX123                  device usb:1-1 product:rx model:GNSS_RX device:rx3 transport_id:1\n";
QByteArray const kRx456 = "RX456                  device usb:1-2 product:rx model:GNSS_RX device:rx3 transport_id:2\n";

QByteArray epochs() {
  QFile file(QStringLiteral(ROVANTA_TEST_DATA "/nmea-rtk-epochs.log"));
  if (!file.open(QIODevice::ReadOnly))
    qFatal("no epochs");
  return file.readAll();
}

// The satellites of the last epoch's GSV sentences as "GPS 2 62 45 47 yes", with "yes" where its
// GSA lists it; read here with plain splitting, as a person would read the lines.
QSet<QString> lastEpochSatellites() {
  // Epochs are separated by blank lines; only the last block is kept.
  QList<QByteArray> blocks = epochs().split('\n');
  QList<QByteArray> last;
  bool ended = false;
  for (QByteArray line : blocks) {
    line = line.trimmed();
    // The first non-blank line after a blank one starts a new block. For "A\nB\n\nC" this leaves
    // last = [C].
    if (!line.isEmpty() && std::exchange(ended, false))
      last.clear();
    if (line.isEmpty())
      ended = true;
    else
      last << line.left(line.indexOf('*'));
  }
  // systems is keyed by the talker in characters 1–2 (e.g. "GP" of "$GPGSV"); ids is keyed by the
  // GSA line's system id.
  QMap<QByteArray, QString> systems{{"GP", "GPS"}, {"GL", "GLONASS"}, {"GA", "Galileo"}, {"GB", "BeiDou"}};
  QMap<QByteArray, QString> ids{{"1", "GPS"}, {"2", "GLONASS"}, {"3", "Galileo"}, {"4", "BeiDou"}};
  QSet<QString> used;
  for (QByteArray const &line : last)
    if (line.startsWith("$GNGSA")) {
      QList<QByteArray> f = line.split(',');
      // GSA fields 3 to 14 are twelve satellite slots; empty slots are skipped, and toInt drops
      // leading zeros ("02" becomes "GPS 2").
      for (int i = 3; i < 15; ++i)
        if (!f[i].isEmpty())
          used << ids[f.last()] + u' ' + QString::number(f[i].toInt());
    }
  QSet<QString> rows;
  for (QByteArray const &line : last)
    if (line.mid(3, 3) == "GSV") {
      QList<QByteArray> f = line.split(',');
      // From field 4, each satellite is a group of four fields: PRN, elevation, azimuth, C/N0. The
      // bound g + 3 < f.size() stops at the last complete group.
      for (int g = 4; g + 3 < f.size(); g += 4) {
        QString sat = systems[line.mid(1, 2)] + u' ' + QString::number(f[g].toInt());
        // An empty C/N0 is shown as an em dash, as the table does.
        QString cn0 = f[g + 3].isEmpty() ? QStringLiteral("\u2014") : QString::number(f[g + 3].toInt());
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(sat)
                    .arg(f[g + 1].toInt())
                    .arg(f[g + 2].toInt())
                    .arg(cn0, used.contains(sat) ? "yes" : "no");
      }
    }
  return rows;
}

QSet<QString> tableRows(QTableWidget const *table) {
  QSet<QString> rows;
  // Each row's cells are joined with spaces, so the two sets compare regardless of row order.
  for (int r = 0; r < table->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c)
      cells << table->item(r, c)->text();
    rows << cells.join(u' ');
  }
  return rows;
}

// Advances the fixture's gnsstest by writing the step number to its nmea-step file.
void step(AppFixture &app, int n) { app.writeToolFile(QStringLiteral("nmea-step"), QByteArray::number(n)); }

} // namespace

class TestGnssPanel : public QObject {
  Q_OBJECT

private slots:
  void fixFollowsTheReceiver();
  void closedStaysClosed();
  void anotherReceiverClears();
};

void TestGnssPanel::fixFollowsTheReceiver() {
  AppFixture app;
  app.setScenario(QStringLiteral("connected"));
  app.writeToolFile(QStringLiteral("nmea"), epochs());
  // At step 0 nothing has been printed yet, so the panel is hidden and the status bar empty.
  step(app, 0);
  GnssPanel *panel = app.main().gnssPanel;
  QVERIFY(panel->isHidden());
  QVERIFY(app.main().gnssStatus->text().isEmpty());
  app.type(QStringLiteral("adbtool/adb shell /vendor/app/gnsstest/gnsstest -D /dev/ttyHSL1 -B 115200"));

  struct Expected {
    char const *fix, *status, *corrections, *satellites;
  };
  // One row per step, 1 to 4. The status bar rounds the corrections' age to whole seconds; the
  // panel shows one decimal.
  Expected const expected[] = {
      {"No fix", "No fix \u00b7 0 sats", "none", "0 used, 32 in view"},
      {"GPS", "GPS \u00b7 12 sats", "none", "12 used, 32 in view"},
      {"RTK float", "RTK float \u00b7 20 sats \u00b7 age 2 s", "age 2.0 s, station 123", "20 used, 32 in view"},
      {"RTK fixed", "RTK fixed \u00b7 24 sats \u00b7 age 1 s", "age 1.0 s, station 123", "24 used, 32 in view"},
  };
  for (int n = 0; n < 4; ++n) {
    step(app, n + 1);
    Expected const &e = expected[n];
    // The long timeout covers the command starting up and its first output.
    QTRY_COMPARE_WITH_TIMEOUT(panel->fixLabel->text(), QString::fromUtf8(e.fix), kWait * testSlowdown());
    QCOMPARE(panel->fixLabel->accessibleName(), QStringLiteral("Fix: ") + QString::fromUtf8(e.fix));
    QTRY_COMPARE(app.main().gnssStatus->text(), QString::fromUtf8(e.status));
    QTRY_COMPARE(panel->correctionsLabel->text(), QString::fromUtf8(e.corrections));
    QTRY_COMPARE(panel->satellitesLabel->text(), QString::fromUtf8(e.satellites));
    // It showed itself with the first sentence.
    QVERIFY(panel->isVisibleTo(&app.main()));
    // No position is shown without a fix.
    QCOMPARE(panel->latitudeLabel->text() == QStringLiteral("\u2014"), n == 0);
    QCOMPARE(panel->copyButton->isEnabled(), n > 0);
  }
  // After the loop, the last epoch's values are checked.
  QCOMPARE(panel->systemsLabel->text(),
           QStringLiteral("GPS 6/10, GLONASS 6/7, Galileo 6/8, BeiDou 6/7 (used/in view)"));
  QCOMPARE(panel->latitudeLabel->text(), QStringLiteral("53.450599824\u00b0"));
  QCOMPARE(panel->longitudeLabel->text(), QStringLiteral("-2.240244526\u00b0"));
  QCOMPARE(panel->heightLabel->accessibleName(),
           QStringLiteral("Height: 87.979 m ellipsoidal (36.302 m above the geoid)"));
  QCOMPARE(panel->sigmaLabel->text(), QStringLiteral("0.012 / 0.009 / 0.021 m"));
  QCOMPARE(panel->timeLabel->text(), QStringLiteral("2026-02-24 13:00:13.00"));
  QCOMPARE(panel->dataLabel->text(), QStringLiteral("receiving"));
  QCOMPARE(tableRows(panel->satelliteTable), lastEpochSatellites());
  // The 32 points match the "32 in view" above.
  QCOMPARE(panel->skyPlot->satellites().size(), std::size_t(32));
  QVERIFY(panel->skyPlot->summary().startsWith(QStringLiteral("GPS: 10 in view, 6 used (G02 elevation 62 azimuth 45")));

  // Silence: stale, with the seconds, in the panel and the status bar.
  QTRY_VERIFY_WITH_TIMEOUT(panel->dataLabel->text().startsWith(QStringLiteral("stale: ")), kWait * testSlowdown());
  // mid(7) skips "stale: "; the first word is the seconds without data, at least kStaleMs / 1000.
  QVERIFY(panel->dataLabel->text().mid(7).section(u' ', 0, 0).toInt() >= GnssPanel::kStaleMs / 1000);
  QVERIFY(panel->dataLabel->accessibleName().startsWith(QStringLiteral("Data: stale")));
  QVERIFY(app.main().gnssStatus->text().startsWith(
      QStringLiteral("RTK fixed \u00b7 24 sats \u00b7 age 1 s \u00b7 stale ")));
  // Staleness keeps the last fix rather than clearing it.
  QCOMPARE(panel->fixLabel->text(), QStringLiteral("RTK fixed"));
}

void TestGnssPanel::closedStaysClosed() {
  AppFixture app;
  // The dock's menu item follows its show and hide events, which a shown window gives.
  app.main().show();
  QVERIFY(QTest::qWaitForWindowExposed(&app.main()));
  GnssPanel *panel = app.main().gnssPanel;
  QVERIFY(app.main().gnssAction->isCheckable());
  QVERIFY(!app.main().gnssAction->isChecked());
  app.main().gnssAction->trigger();
  QVERIFY(panel->isVisibleTo(&app.main()));
  panel->close();
  // Closing the panel records 0 in the settings.
  QCOMPARE(app.settings().gnssPanel, 0L);
  app.writeToolFile(QStringLiteral("nmea"), epochs());
  app.type(QStringLiteral("cat adbtool/nmea"));
  // Data is still parsed while the panel is closed.
  QTRY_COMPARE_WITH_TIMEOUT(panel->fixLabel->text(), QStringLiteral("RTK fixed"), kWait * testSlowdown());
  // Unlike in fixFollowsTheReceiver, arriving data does not reopen a panel the user closed.
  QVERIFY(panel->isHidden());
  // Shown again from the menu, it is remembered so.
  app.main().gnssAction->trigger();
  QVERIFY(panel->isVisibleTo(&app.main()));
  QCOMPARE(app.settings().gnssPanel, 1L);
}

void TestGnssPanel::anotherReceiverClears() {
  AppFixture::Options options;
  options.fakeAdbServer = true;
  AppFixture app(options);
  app.adbServer().setDevices(kRx123 + kRx456);
  // Receivers come from the fake server's device list, so the test waits until both are known.
  QTRY_COMPARE_WITH_TIMEOUT(int(app.device().receivers().size()), 2, kWait * testSlowdown());
  app.device().selectReceiver("RX123");
  app.writeToolFile(QStringLiteral("nmea"), epochs());
  GnssPanel *panel = app.main().gnssPanel;

  app.type(QStringLiteral("cat adbtool/nmea"));
  QTRY_COMPARE_WITH_TIMEOUT(panel->fixLabel->text(), QStringLiteral("RTK fixed"), kWait * testSlowdown());
  app.device().selectReceiver("RX456");
  // Choosing another receiver empties the fix, the table and the status bar, and returns the panel
  // to waiting.
  QTRY_COMPARE(panel->fixLabel->text(), QStringLiteral("\u2014"));
  QCOMPARE(panel->satelliteTable->rowCount(), 0);
  QCOMPARE(app.main().gnssStatus->text(), QString());
  QCOMPARE(panel->dataLabel->text(), QStringLiteral("waiting for NMEA"));

  // The chosen receiver going away clears it too.
  app.type(QStringLiteral("cat adbtool/nmea"));
  QTRY_COMPARE_WITH_TIMEOUT(panel->fixLabel->text(), QStringLiteral("RTK fixed"), kWait * testSlowdown());
  // The list now lacks RX456, the receiver that is chosen at this point.
  app.adbServer().setDevices(kRx123);
  QTRY_COMPARE_WITH_TIMEOUT(panel->fixLabel->text(), QStringLiteral("\u2014"), kWait * testSlowdown());
  QVERIFY(app.main().gnssStatus->text().isEmpty());
}

QTEST_MAIN(TestGnssPanel)
#include "tst_gnss_panel.moc"
