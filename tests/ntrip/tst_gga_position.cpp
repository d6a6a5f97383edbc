// The position in a GGA sentence, which the options dialog hands to the source-table browser.
#include "ntrip/browser_reply.h"
#include "ntrip/gga_position.h"

#include <QTest>

// Data-driven checks of three free functions in the ntrip namespace: reading latitude and
// longitude out of a GGA sentence, writing a position as one command-line argument, and building
// the source-table browser's command line from host, port and sentence.
class TestGgaPosition : public QObject {
  Q_OBJECT

private slots:
  void position_data();
  void position();
  void argument_data();
  void argument();
  void commandLine_data();
  void commandLine();
};

void TestGgaPosition::position_data() {
  QTest::addColumn<QString>("sentence");
  QTest::addColumn<bool>("found");
  QTest::addColumn<double>("latitude");
  QTest::addColumn<double>("longitude");
  // Latitude is ddmm.mmmm and longitude dddmm.mmmm: 2503.713568 gives 25 degrees plus 3.713568/60,
  // about 25.0618928, and 12138.745829 gives 121 plus 38.745829/60.
  QTest::newRow("the default sentence")
      << "$GPGGA,085924.000,2503.713568,N,12138.745829,E,1,30,0.0,135.712,M,0.000,M,377982.0,*76" << true
      << 25 + 3.713568 / 60 << 121 + 38.745829 / 60;
  // S and W negate the value: 3330.0000,S is -(33 + 30/60) = -33.5 and 07015.0000,W is -(70 +
  // 15/60) = -70.25.
  QTest::newRow("GNGGA, south and west") << "$GNGGA,120000.00,3330.0000,S,07015.0000,W,4,12,0.8,520.0,M,30.0,M,,*4A"
                                         << true << -33.5 << -70.25;
  // Fields after the longitude hemisphere may be absent, while the cut-short row, which lacks that
  // hemisphere, fails.
  QTest::newRow("no checksum, leading blank") << " $GPGGA,1,5000.0,N,00800.0,E" << true << 50.0 << 8.0;
  QTest::newRow("wrong checksum is not looked at")
      << "$GPGGA,1,5000.0,N,00800.0,E,1,8,1,0,M,0,M,,*00" << true << 50.0 << 8.0;
  QTest::newRow("equator and meridian") << "$GPGGA,1,0000.000,N,00000.000,W,1" << true << 0.0 << 0.0;
  QTest::newRow("poles and date line") << "$GPGGA,1,9000.0,S,18000.0,E,1" << true << -90.0 << 180.0;
  // The last two digits before the point are minutes whatever the width: 803.0 is 8 degrees 3
  // minutes, 8.05.
  QTest::newRow("degrees without a leading zero") << "$GPGGA,1,503.7,N,803.0,E,1" << true << 5 + 3.7 / 60 << 8.05;
  QTest::newRow("no position yet") << "$GPGGA,085924.000,,,,,0,00,99.9,,M,,M,,*48" << false << 0.0 << 0.0;
  // Minutes must stay below 60 and the totals within 90 and 180 degrees; 9000.0 and 18000.0 in an
  // earlier row are still accepted.
  QTest::newRow("minutes of 60") << "$GPGGA,1,5060.0,N,00800.0,E,1" << false << 0.0 << 0.0;
  QTest::newRow("latitude past 90") << "$GPGGA,1,9100.0,N,00800.0,E,1" << false << 0.0 << 0.0;
  QTest::newRow("longitude past 180") << "$GPGGA,1,5000.0,N,18100.0,E,1" << false << 0.0 << 0.0;
  QTest::newRow("hemisphere missing") << "$GPGGA,1,5000.0,,00800.0,E,1" << false << 0.0 << 0.0;
  // Hemisphere letters are matched in upper case only.
  QTest::newRow("hemisphere in lower case") << "$GPGGA,1,5000.0,n,00800.0,e,1" << false << 0.0 << 0.0;
  QTest::newRow("sign in the number") << "$GPGGA,1,-5000.0,N,00800.0,E,1" << false << 0.0 << 0.0;
  QTest::newRow("stray character in the number") << "$GPGGA,1,5000;5,N,00800.0,E,1" << false << 0.0 << 0.0;
  QTest::newRow("exponent") << "$GPGGA,1,5e3,N,00800.0,E,1" << false << 0.0 << 0.0;
  QTest::newRow("cut short") << "$GPGGA,1,5000.0,N,00800.0" << false << 0.0 << 0.0;
  // GP and GN talkers are accepted above; a GL talker and an RMC sentence are not.
  QTest::newRow("another sentence") << "$GPRMC,1,A,5000.0,N,00800.0,E" << false << 0.0 << 0.0;
  QTest::newRow("another talker") << "$GLGGA,1,5000.0,N,00800.0,E,1" << false << 0.0 << 0.0;
  QTest::newRow("empty") << "" << false << 0.0 << 0.0;
}

void TestGgaPosition::position() {
  QFETCH(QString, sentence);
  QFETCH(bool, found);
  QFETCH(double, latitude);
  QFETCH(double, longitude);
  std::optional<ntrip::GgaPosition> position = ntrip::ggaPosition(sentence.toStdString());
  QCOMPARE(position.has_value(), found);
  if (!found)
    return;
  // A tolerance of 1e-9 degrees absorbs rounding in the minute division; on failure the message
  // prints the parsed value to nine decimals.
  QVERIFY2(std::abs(position->latitude - latitude) < 1e-9, qPrintable(QString::number(position->latitude, 'f', 9)));
  QVERIFY2(std::abs(position->longitude - longitude) < 1e-9, qPrintable(QString::number(position->longitude, 'f', 9)));
}

void TestGgaPosition::argument_data() {
  QTest::addColumn<double>("latitude");
  QTest::addColumn<double>("longitude");
  QTest::addColumn<QString>("text");
  // Six decimals, rounded: 25.0618928 becomes 25.061893 and 121.6457638 becomes 121.645764.
  QTest::newRow("north east") << 25 + 3.713568 / 60 << 121 + 38.745829 / 60 << "25.061893,121.645764";
  QTest::newRow("south west") << -33.5 << -70.25 << "-33.500000,-70.250000";
  QTest::newRow("zero") << 0.0 << 0.0 << "0.000000,0.000000";
}

void TestGgaPosition::argument() {
  QFETCH(double, latitude);
  QFETCH(double, longitude);
  QFETCH(QString, text);
  // The point stays a point in a locale that writes decimals with a comma.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QCOMPARE(QString::fromStdString(ntrip::positionArgument({latitude, longitude})), text);
  // Restores the C locale so the German default does not carry over into later rows or tests.
  QLocale::setDefault(QLocale::c());
}

void TestGgaPosition::commandLine_data() {
  QTest::addColumn<QString>("sentence");
  QTest::addColumn<QString>("line");
  // Host and port are joined as h:2101; a readable position adds --position in the argument's
  // format, and no position or no sentence leaves the flag out.
  QTest::newRow("a position") << "$GNGGA,1,3330.0000,S,07015.0000,W,1"
                              << "srctblbrows h:2101 --position -33.500000,-70.250000";
  QTest::newRow("no position") << "$GPGGA,085924.000,,,,,0,00,99.9,,M,,M,,*48"
                               << "srctblbrows h:2101";
  QTest::newRow("no sentence") << ""
                               << "srctblbrows h:2101";
}

void TestGgaPosition::commandLine() {
  QFETCH(QString, sentence);
  QFETCH(QString, line);
  QCOMPARE(QString::fromStdString(ntrip::browserCommandLine("h", "2101", sentence.toStdString())), line);
}

QTEST_GUILESS_MAIN(TestGgaPosition)
#include "tst_gga_position.moc"
