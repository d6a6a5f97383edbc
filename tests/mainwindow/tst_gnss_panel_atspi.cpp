// The GNSS panel with Qt's accessibility bridge on (run by run-with-atspi.sh on a virtual
// display): a screen reader reads the satellite table, the values with their captions and the
// plots' summaries over the accessibility bus.
#include "testkit/app_fixture.h"

#include "mainwindow/gnss_panel.h"
#include "mainwindow/main_window.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

class TestGnssPanelAtspi : public QObject {
  Q_OBJECT

private slots:
  void satelliteTableIsReadFromOutside();
};

void TestGnssPanelAtspi::satelliteTableIsReadFromOutside() {
  QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
  AppFixture app;
  QFile epochs(QStringLiteral(ROVANTA_TEST_DATA "/nmea-rtk-epochs.log"));
  QVERIFY(epochs.open(QIODevice::ReadOnly));
  app.writeToolFile(QStringLiteral("nmea"), epochs.readAll());
  app.main().resize(1100, 900);
  app.main().show();
  QVERIFY(QTest::qWaitForWindowExposed(&app.main()));
  app.type(QStringLiteral("cat adbtool/nmea"));
  GnssPanel *panel = app.main().gnssPanel;
  QTRY_COMPARE_WITH_TIMEOUT(panel->fixLabel->text(), QStringLiteral("RTK fixed"), 5000 * testSlowdown());
  QTRY_COMPARE(panel->satelliteTable->rowCount(), 32);

  QProcess reader;
  reader.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ROVANTA_FIXTURES "/atspi/read_table.py"), QCoreApplication::applicationName(),
                QStringLiteral("Satellites in view"), QStringLiteral("Fix: "), QStringLiteral("Corrections: "),
                QStringLiteral("GNSS: ")});
  // The reader's questions are answered by this thread's event loop: wait without blocking it.
  QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 60000);
  QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
  QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  QVERIFY(lines.size() > 33);
  QCOMPARE(lines[0], QStringLiteral("System\tPRN\tElevation\tAzimuth\tC/N0\tUsed"));
  // Every row as the window shows it, in its order.
  for (int r = 0; r < 32; ++r) {
    QStringList cells;
    for (int c = 0; c < 6; ++c)
      cells << panel->satelliteTable->item(r, c)->text();
    QCOMPARE(lines[1 + r], cells.join(u'\t'));
  }
  QCOMPARE(lines[1], QStringLiteral("GPS\t2\t62\t45\t47\tyes"));
  QStringList rest = lines.mid(33);
  QVERIFY2(rest.contains(QStringLiteral("name: Fix: RTK fixed")), qPrintable(rest.join(u'\n')));
  QVERIFY(rest.contains(QStringLiteral("name: Corrections: age 1.0 s, station 123")));
  // The reader takes a while: by then the status bar may add that the data is stale.
  QVERIFY2(std::any_of(rest.begin(), rest.end(),
                       [](QString const &line) {
                         return line.startsWith(QStringLiteral("name: GNSS: RTK fixed \u00b7 24 sats \u00b7 age 1 s"));
                       }),
           qPrintable(rest.join(u'\n')));
  QVERIFY2(std::any_of(rest.begin(), rest.end(),
                       [](QString const &line) {
                         return line.startsWith(QStringLiteral("chart: Sky plot: GPS: 10 in view, 6 used (G02 "
                                                               "elevation 62 azimuth 45 used"));
                       }),
           qPrintable(rest.join(u'\n')));
}

QTEST_MAIN(TestGnssPanelAtspi)
#include "tst_gnss_panel_atspi.moc"
