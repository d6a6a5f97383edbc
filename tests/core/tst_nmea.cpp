// NMEA from real receivers: each sentence's values, what is refused, and the same fixes however
// the stream is cut; the GGA built from a fix, and the reference position averaged from fixes.
#include "core/gnss/nmea.h"
#include "core/gnss/position_average.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <cstdio>

using namespace gnss;

namespace {

// Reads a capture from the test data directory. A missing file aborts the run, since the rows
// built from it would be meaningless.
QByteArray readData(char const *name) {
  QFile file(QStringLiteral(ROVANTA_TEST_DATA "/") + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly))
    qFatal("cannot read %s", name);
  return file.readAll();
}

// A sentence with its checksum, for cases no capture holds.
QByteArray withChecksum(QByteArray const &body) {
  // Formats the checksum as two upper-case hex digits, padding to two places, so a checksum of
  // 0x0A becomes "0A" rather than "a".
  return "$" + body + "*" + QByteArray::number(nmeaChecksum(body.toStdString()), 16).rightJustified(2, '0').toUpper();
}

// Absent values print as "-", so a missing field can be compared as text.
QString number(std::optional<double> value, int decimals) {
  return value ? QString::number(*value, 'f', decimals) : QStringLiteral("-");
}
QString number(std::optional<int> value) { return value ? QString::number(*value) : QStringLiteral("-"); }

// One value of the state, as text, by name.
QString value(FixState const &s, QString const &key) {
  auto system = [&](QString const &name) {
    for (std::size_t i = 0; i < kConstellations; ++i)
      if (name == QLatin1String(constellationName(Constellation(i)).data()))
        return Constellation(i);
    return Constellation::Other;
  };
  if (key == u"quality")
    return s.quality ? QString::fromLatin1(fixWords(*s.quality).data()) : QStringLiteral("-");
  if (key == u"talker")
    return QString::fromStdString(s.talker);
  if (key == u"sats")
    return number(s.satellitesUsed);
  if (key == u"position")
    return number(s.latitude, 9) + u' ' + number(s.longitude, 9) + u' ' + number(s.ellipsoidalHeight(), 4);
  if (key == u"dop")
    return number(s.pdop, 2) + u' ' + number(s.hdop, 2) + u' ' + number(s.vdop, 2);
  if (key == u"age")
    return number(s.correctionAge, 1) + u' ' + number(s.station);
  if (key == u"sigma")
    return number(s.sigmaNorth, 1) + u' ' + number(s.sigmaEast, 1) + u' ' + number(s.sigmaUp, 1);
  if (key == u"time") {
    if (!s.time)
      return QStringLiteral("-");
    // The date parts print as zeros when no sentence has set a date, as in the plain GGA row
    // "0000-00-00 10:36:07.00".
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%05.2f", s.time->year, s.time->month, s.time->day, s.time->hour,
                             s.time->minute, s.time->second);
  }
  if (key == u"rmc")
    return QString(QChar(s.rmcStatus.value_or('-'))) + QChar(s.rmcMode.value_or('-'));
  if (key == u"motion")
    return number(s.speedKmh, 3) + u' ' + number(s.course, 1);
  if (key == u"mode")
    return number(s.gsaMode);
  if (key.startsWith(u"used ")) {
    Constellation c = system(key.mid(5));
    return QString::number(s.usedCount[std::size_t(c)]);
  }
  if (key.startsWith(u"view ")) {
    Constellation c = system(key.mid(5));
    QStringList parts;
    for (Satellite const &sat : s.satellites)
      if (sat.system == c)
        parts << QStringLiteral("%1:%2/%3/%4%5")
                     .arg(sat.prn)
                     .arg(number(sat.elevation), number(sat.azimuth), number(sat.cn0),
                          sat.used ? QStringLiteral("u") : QString());
    return parts.join(u' ');
  }
  qFatal("no such value");
}

// Collects what one run of a decoder leaves behind: the final state, every fix passed to onFix in
// order, and the counters.
struct Decoded {
  FixState state;
  std::vector<Fix> fixes;
  NmeaDecoder::Counts counts;
};

// Feeds `pieces` in turn to one decoder.
Decoded decode(std::initializer_list<std::string_view> pieces) {
  NmeaDecoder decoder;
  Decoded out;
  decoder.onFix = [&](Fix const &fix) { out.fixes.push_back(fix); };
  for (std::string_view piece : pieces)
    decoder.feed(piece);
  out.state = decoder.state();
  out.counts = decoder.counts();
  return out;
}

// Compares the four counters one by one.
bool sameCounts(NmeaDecoder::Counts const &a, NmeaDecoder::Counts const &b) {
  return a.used == b.used && a.checksumFailures == b.checksumFailures && a.malformed == b.malformed &&
         a.ignored == b.ignored;
}

// The altitude is set to height - 40 and the geoid separation to 40, so the ellipsoidal height
// (altitude plus separation, as 56.0 + 48.5 = 104.5 in the GGA row shows) equals `height`.
Fix fixAt(double latitude, double longitude, double height, FixQuality quality) {
  Fix fix;
  fix.talker = "GN";
  fix.quality = quality;
  fix.latitude = latitude;
  fix.longitude = longitude;
  fix.altitude = height - 40;
  fix.geoidSeparation = 40;
  return fix;
}

// The point `north` and `east` metres from (lat, lon), on the sphere of the local radii: exact
// enough for centimetres.
Fix offset(Fix fix, double north, double east) {
  // The WGS84 semi-major axis and first eccentricity squared.
  double const a = 6378137.0, e2 = 0.00669437999014;
  double lat = fix.latitude * M_PI / 180;
  double w = 1 - e2 * std::sin(lat) * std::sin(lat);
  // Meridian radius M = a(1-e²)/w^1.5 and prime-vertical radius N = a/√w. North metres divided by
  // M give radians of latitude, and east metres divided by N·cos(lat) give radians of longitude.
  double meridian = a * (1 - e2) / std::pow(w, 1.5), normal = a / std::sqrt(w);
  fix.latitude += north / meridian * 180 / M_PI;
  fix.longitude += east / (normal * std::cos(lat)) * 180 / M_PI;
  return fix;
}

} // namespace

class TestNmea : public QObject {
  Q_OBJECT

private slots:
  void sentences_data();
  void sentences();
  void refused_data();
  void refused();
  void wholeFilesCutAnywhere_data();
  void wholeFilesCutAnywhere();
  void noiseBetweenSentences();
  void builtGgaReadsBack_data();
  void builtGgaReadsBack();
  void ecefConversion_data();
  void ecefConversion();
  void averagedPosition();
  void averagePrefersRtkFixed();
};

void TestNmea::sentences_data() {
  QTest::addColumn<QByteArray>("lines");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("expected");

  QByteArray const ublox = readData("nmea-pygpsdata-nmea4.log");
  QByteArray const unicore = readData("nmea-pygpsdata-um981.log");
  // A plain GGA that several rows reuse, each reading a different part of the result.
  QByteArray const gga = "$GNGGA,103607.00,5327.03942,N,00214.42462,W,1,06,5.88,56.0,M,48.5,M,,*64\r\n";
  QTest::newRow("GGA quality") << gga << "quality"
                               << "GPS";
  QTest::newRow("GGA talker and satellites") << gga + gga << "talker"
                                             << "GN";
  QTest::newRow("GGA satellites used") << gga << "sats"
                                       << "6";
  // 53° + 27.03942'/60 = 53.450657. W makes the longitude negative: -(2 + 14.42462/60) =
  // -2.240410333. The height is 56.0 + 48.5 = 104.5.
  QTest::newRow("GGA position, ellipsoidal height") << gga << "position"
                                                    << "53.450657000 -2.240410333 104.5000";
  QTest::newRow("GGA HDOP") << gga << "dop"
                            << "- 5.88 -";
  QTest::newRow("GGA without corrections") << gga << "age"
                                           << "- -";
  // GGA carries no date, so only the time of day is set.
  QTest::newRow("GGA time") << gga << "time"
                            << "0000-00-00 10:36:07.00";
  QTest::newRow("GGA eight decimals of minutes")
      << QByteArray("$GNGGA,130058.00,5327.03598945,N,00214.41467156,W,1,08,7.5,36.3017,M,51.6775,M,,*5B\n")
      << "position"
      << "53.450599824 -2.240244526 87.9792";
  // The station field "0123" reads back as the number 123, and the age as 1.0.
  QTest::newRow("GGA RTK fixed with age and station")
      << withChecksum("GPGGA,092750.000,5321.6802,N,00630.3372,W,4,17,0.6,100.12,M,52.10,M,1.0,0123") + "\r\n"
      << "age"
      << "1.0 123";
  QTest::newRow("GGA RTK float words")
      << withChecksum("GNGGA,092751.000,5321.6802,N,00630.3372,W,5,17,0.6,100.12,M,52.10,M,2.0,0123") + "\n"
      << "quality"
      << "RTK float";
  // With quality 0, empty position fields are accepted rather than refused, and every position
  // value stays absent.
  QTest::newRow("GGA no fix, empty position") << withChecksum("GPGGA,092752.000,,,,,0,00,99.99,,,,,,") + "\r\n"
                                              << "position"
                                              << "- - -";
  // The NMEA 4.10 form has an extra field after the mode. The status A and the mode A are read.
  QTest::newRow("RMC status and mode, 4.10")
      << QByteArray("$GNRMC,103607.00,A,5327.03942,N,10214.42462,W,0.046,,060321,,,A,V*0E\r\n") << "rmc"
      << "AA";
  QTest::newRow("RMC date") << QByteArray("$GNRMC,103607.00,A,5327.03942,N,10214.42462,W,0.046,,060321,,,A,V*0E\r\n")
                            << "time"
                            << "2021-03-06 10:36:07.00";
  // 0.097 knots × 1.852 = 0.179644 km/h, which prints as 0.180.
  QTest::newRow("RMC speed and course, eight decimals")
      << QByteArray("$GNRMC,130058.00,A,5327.03598945,N,00214.41467156,W,0.097,125.7,240226,0.2,W,A,C*4F\r\n")
      << "motion"
      << "0.180 125.7";
  // A date from RMC is kept when a later GGA sets only the time.
  QTest::newRow("RMC date then GGA time") << unicore << "time"
                                          << "2026-02-24 13:00:59.00";
  QTest::newRow("GSA with system IDs: GPS used") << ublox << "used GPS"
                                                 << "4";
  QTest::newRow("GSA with system IDs: GLONASS used") << ublox << "used GLONASS"
                                                     << "2";
  QTest::newRow("GSA DOPs") << ublox << "dop"
                            << "9.62 5.88 7.62";
  QTest::newRow("GSA mode") << ublox << "mode"
                            << "3";
  // There is no system ID field, so the system comes from the satellite number. Only 70 counts as
  // GLONASS, and 05 and 12 do not.
  QTest::newRow("GSA before 4.10, mixed numbers") << withChecksum("GNGSA,A,3,05,12,70,,,,,,,,,,2.1,1.2,1.7") + "\r\n"
                                                  << "used GLONASS"
                                                  << "1";
  // A "-" marks an empty C/N0. A "u" marks satellites listed as used.
  QTest::newRow("GSV set of three with used flags")
      << ublox << "view GPS"
      << "1:6/14/8 12:43/207/28u 14:6/49/- 15:44/171/23 17:32/64/16 19:33/94/- 20:20/251/31u 21:4/354/- "
         "23:27/251/31u 24:89/268/26u 25:5/223/-";
  // The capture's GLONASS part 2 of 3 names signal B, parts 1 and 3 signal 1: no whole set.
  QTest::newRow("GSV set with a part of another signal") << ublox << "view GLONASS"
                                                         << "";
  // Under a GN talker, satellite 66 is listed as GLONASS and 05 is not.
  QTest::newRow("GSV GLONASS numbers, mixed talker") << withChecksum("GNGSV,1,1,02,66,57,223,35,05,10,020,40") + "\r\n"
                                                     << "view GLONASS"
                                                     << "66:57/223/35";
  QTest::newRow("GSV empty set") << ublox << "view Galileo"
                                 << "";
  // The capture's later BeiDou part 2 of 2 comes without its part 1: the earlier set stays.
  QTest::newRow("GSV without position, part missing later") << ublox << "view BeiDou"
                                                            << "21:-/-/15 25:-/-/28";
  // Satellite 7 is reported on two signals with C/N0 30 and 41. One entry remains, with the higher
  // value.
  QTest::newRow("GSV two signals of one satellite: best C/N0")
      << withChecksum("GPGSV,1,1,01,07,40,100,30,1") + "\r\n" + withChecksum("GPGSV,1,1,01,07,40,100,41,8") + "\r\n"
      << "view GPS"
      << "7:40/100/41";
  QTest::newRow("GST sigmas") << ublox << "sigma"
                              << "15.0 24.0 31.0";
  QTest::newRow("VTG speed, no course") << QByteArray("$GNVTG,,T,,M,0.046,N,0.085,K,A*32\r\n") << "motion"
                                        << "0.085 -";
  QTest::newRow("ZDA date") << QByteArray("$GNZDA,103607.00,06,03,2021,00,00*7F\r\n") << "time"
                            << "2021-03-06 10:36:07.00";
  // A sentence with no checksum is still used. Quality 2 reads as DGPS.
  QTest::newRow("without a checksum")
      << QByteArray("$GNGGA,103607.00,5327.03942,N,00214.42462,W,2,06,5.88,56.0,M,48.5,M,,\r\n") << "quality"
      << "DGPS";
  QTest::newRow("checksum in lower case") << QByteArray("$GNZDA,103607.00,06,03,2021,00,00*7f\r\n") << "time"
                                          << "2021-03-06 10:36:07.00";
  // A sentence cut short and followed at once by a full one on the same line does not hide the
  // full one, and it is not counted as a checksum failure.
  QTest::newRow("noise and a line cut short before") << QByteArray("\x01\xff garbage $GNGGA,1036") + gga << "sats"
                                                     << "6";
}

void TestNmea::sentences() {
  QFETCH(QByteArray, lines);
  QFETCH(QString, key);
  QFETCH(QString, expected);
  Decoded d = decode({lines.toStdString()});
  QCOMPARE(value(d.state, key), expected);
  // Every row also requires that no checksum failed.
  QCOMPARE(int(d.counts.checksumFailures), 0);
}

void TestNmea::refused_data() {
  QTest::addColumn<QByteArray>("lines");
  QTest::addColumn<int>("checksumFailures");
  QTest::addColumn<int>("malformed");
  QTest::addColumn<int>("ignored");

  QByteArray gga = "$GNGGA,103607.00,5327.03942,N,00214.42462,W,1,06,5.88,56.0,M,48.5,M,,*64\r\n";
  QByteArray oneBit = gga;
  // Byte 7 is the first digit of the time. Flipping its low bit turns '1' into '0', so the stated
  // checksum no longer matches.
  oneBit[7] = char(oneBit[7] ^ 0x01);
  QTest::newRow("one bit wrong") << oneBit << 1 << 0 << 0;
  // A one-digit checksum counts as a checksum failure, not as a malformed sentence.
  QTest::newRow("checksum of one digit") << QByteArray("$GNZDA,103607.00,06,03,2021,00,00*7\r\n") << 1 << 0 << 0;
  // The satellite count uses the letter O in place of the digit zero.
  QTest::newRow("field that is no number")
      << withChecksum("GNGGA,103607.00,5327.03942,N,00214.42462,W,1,O6,5.88,56.0,M,48.5,M,,") + "\r\n"
      << 0 << 1 << 0;
  // The 60 in 5360.00000 is out of range for minutes.
  QTest::newRow("minutes of 60") << withChecksum("GNGGA,103607.00,5360.00000,N,00214.42462,W,1,06,5.88,56.0,M,,M,,") +
                                        "\r\n"
                                 << 0 << 1 << 0;
  QTest::newRow("hemisphere missing") << withChecksum(
                                             "GNGGA,103607.00,5327.03942,,00214.42462,W,1,06,5.88,56.0,M,,M,,") +
                                             "\r\n"
                                      << 0 << 1 << 0;
  QTest::newRow("fields missing") << withChecksum("GNGGA,103607.00,5327.03942,N") + "\r\n" << 0 << 1 << 0;
  // With 250 commas the sentence runs to well over 256 characters and is refused as malformed.
  QTest::newRow("longer than 256") << withChecksum("GNGGA,103607.00" + QByteArray(250, ',')) + "\r\n" << 0 << 1 << 0;
  // A field spelled "inf" is refused even though it would read as a floating-point value.
  QTest::newRow("infinity") << withChecksum("GNGST,103607.00,inf,60,38,89,15,24,31") + "\r\n" << 0 << 1 << 0;
  // This row and the two after it are valid and correctly checked, yet they are counted as ignored
  // rather than malformed, and they leave the state untouched.
  QTest::newRow("proprietary") << QByteArray("$PUBX,04,103607.00,060321,556567.00,2147,18,-384839,-53.623,16*2C\r\n")
                               << 0 << 0 << 1;
  QTest::newRow("other talker") << QByteArray(
                                       "$INGGA,103607.00,5327.03942,N,00214.42462,W,1,06,5.88,56.0,M,48.5,M,,*6A\r\n")
                                << 0 << 0 << 1;
  QTest::newRow("other sentence") << QByteArray("$GNGLL,5327.03942,N,00214.42462,W,103607.00,A,A*68\r\n") << 0 << 0
                                  << 1;
}

void TestNmea::refused() {
  QFETCH(QByteArray, lines);
  QFETCH(int, checksumFailures);
  QFETCH(int, malformed);
  QFETCH(int, ignored);
  Decoded d = decode({lines.toStdString()});
  // A refused line leaves the state exactly equal to a default-constructed one.
  QCOMPARE(d.state, FixState());
  QCOMPARE(int(d.counts.used), 0);
  QCOMPARE(int(d.counts.checksumFailures), checksumFailures);
  QCOMPARE(int(d.counts.malformed), malformed);
  QCOMPARE(int(d.counts.ignored), ignored);
}

void TestNmea::wholeFilesCutAnywhere_data() {
  QTest::addColumn<QByteArray>("data");
  QTest::newRow("u-blox, NMEA 4.x") << readData("nmea-pygpsdata-nmea4.log");
  QTest::newRow("Unicore UM981") << readData("nmea-pygpsdata-um981.log");
  QByteArray lf = readData("nmea-pygpsdata-nmea4.log");
  // The same capture with CRLF replaced by LF alone must decode just as well.
  lf.replace("\r\n", "\n");
  QTest::newRow("LF only") << lf;
}

void TestNmea::wholeFilesCutAnywhere() {
  QFETCH(QByteArray, data);
  std::string const text = data.toStdString();
  Decoded whole = decode({text});
  QVERIFY(whole.counts.used > 0);
  QCOMPARE(int(whole.counts.checksumFailures), 0);
  // Every cut from 0 to size inclusive, so empty first and last pieces are covered too. Each split
  // run must match the whole run in state, fixes and all four counters.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    std::string_view all(text);
    Decoded split = decode({all.substr(0, cut), all.substr(cut)});
    QVERIFY2(split.state == whole.state && split.fixes == whole.fixes && sameCounts(split.counts, whole.counts),
             qPrintable(QStringLiteral("cut at %1").arg(cut)));
  }
  NmeaDecoder bytes;
  std::vector<Fix> fixes;
  bytes.onFix = [&](Fix const &fix) { fixes.push_back(fix); };
  // Feeding single bytes is the finest split possible.
  for (char c : text)
    bytes.feed(std::string_view(&c, 1));
  QVERIFY(bytes.state() == whole.state);
  QVERIFY(fixes == whole.fixes);
}

void TestNmea::noiseBetweenSentences() {
  std::string const text = readData("nmea-pygpsdata-um981.log").toStdString();
  Decoded clean = decode({text});
  // A line of megabytes without a line end, binary bytes and a NUL between the sentences.
  std::string noisy = std::string(3 * 1024 * 1024, 'x') + "\r\n";
  std::string binary = std::string("\xb5\x62\x01\x07\x00\x24", 6) + '\0' + "\r\n";
  std::size_t pos = 0;
  for (std::size_t next; (next = text.find('\n', pos)) != std::string::npos; pos = next + 1)
    noisy += text.substr(pos, next + 1 - pos) + binary;
  Decoded d = decode({noisy});
  QVERIFY(d.state == clean.state);
  QVERIFY(d.fixes == clean.fixes);
  QCOMPARE(d.counts.used, clean.counts.used);
}

void TestNmea::builtGgaReadsBack_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::newRow("Unicore, eight decimals")
      << QByteArray("$GNGGA,130058.00,5327.03598945,N,00214.41467156,W,1,08,7.5,36.3017,M,51.6775,M,,*5B\r\n");
  QTest::newRow("u-blox, south-east, RTK fixed")
      << withChecksum("GPGGA,235959.99,3351.30119999,S,15112.59999998,E,4,24,0.55,12.345,M,-20.1,M,1.0,0042") + "\r\n";
}

void TestNmea::builtGgaReadsBack() {
  QFETCH(QByteArray, line);
  Decoded d = decode({line.toStdString()});
  QVERIFY(d.state.lastFix);
  Fix const fix = *d.state.lastFix;
  // The rebuilt sentence must fit NMEA's 82-character limit.
  std::string const built = buildGga(fix);
  QVERIFY2(built.size() <= 82, built.c_str());
  // The receiver's own talker, and a checksum any reader accepts.
  QCOMPARE(QByteArray::fromStdString(built).left(6), line.left(6));
  // Decoding the rebuilt sentence must give exactly one used sentence whose values match the fix
  // it was built from.
  Decoded back = decode({built + "\r\n"});
  QCOMPARE(int(back.counts.used), 1);
  QVERIFY(back.state.lastFix);
  Fix const &read = *back.state.lastFix;
  QCOMPARE(read.quality, fix.quality);
  QCOMPARE(read.satellites, fix.satellites);
  QCOMPARE(read.hdop, fix.hdop);
  QVERIFY(std::fabs(read.latitude - fix.latitude) < 1e-8); // a millionth of a minute is 2 mm
  QVERIFY(std::fabs(read.longitude - fix.longitude) < 1e-8);
  QVERIFY(std::fabs(read.ellipsoidalHeight() - fix.ellipsoidalHeight()) < 1e-3);
  QCOMPARE(read.time->hour, fix.time->hour);
  // The 0.011 s allowance covers seconds written with two decimals, such as 59.99.
  QVERIFY(std::fabs(read.time->second - fix.time->second) < 0.011);
}

void TestNmea::ecefConversion_data() {
  QTest::addColumn<double>("latitude");
  QTest::addColumn<double>("longitude");
  QTest::addColumn<double>("height");
  QTest::addColumn<double>("x");
  QTest::addColumn<double>("y");
  QTest::addColumn<double>("z");
  // At the equator on the prime meridian, x equals the semi-major axis. At the pole, z equals the
  // semi-minor axis 6356752.3142.
  QTest::newRow("equator, prime meridian") << 0.0 << 0.0 << 0.0 << 6378137.0 << 0.0 << 0.0;
  QTest::newRow("north pole") << 90.0 << 0.0 << 0.0 << 0.0 << 0.0 << 6356752.3142;
  // GeographicLib's CartConvert example.
  QTest::newRow("33.3 N 44.4 E, 6000 m") << 33.3 << 44.4 << 6000.0 << 3816209.60 << 3737108.55 << 3485109.57;
}

void TestNmea::ecefConversion() {
  QFETCH(double, latitude);
  QFETCH(double, longitude);
  QFETCH(double, height);
  QFETCH(double, x);
  QFETCH(double, y);
  QFETCH(double, z);
  Ecef e = toEcef({latitude, longitude, height});
  QVERIFY2(std::fabs(e.x - x) < 0.01 && std::fabs(e.y - y) < 0.01 && std::fabs(e.z - z) < 0.01,
           qPrintable(QString::asprintf("%.4f %.4f %.4f", e.x, e.y, e.z)));
  Geodetic g = toGeodetic({x, y, z});
  QVERIFY(std::fabs(g.latitude - latitude) < 1e-7); // a centimetre: the published X, Y, Z have two decimals
  QVERIFY(std::fabs(g.height - height) < 0.01);
  // Longitude is undefined at the pole, so it is checked only below 90°.
  if (latitude < 90)
    QVERIFY(std::fabs(g.longitude - longitude) < 1e-7);
}

void TestNmea::averagedPosition() {
  // A fixed series around a known point, spread symmetrically by 2 cm north and east.
  Fix const centre = fixAt(33.3, 44.4, 6000, FixQuality::RtkFixed);
  PositionAverager averager;
  for (int i = 0; i < 30; ++i) {
    // Alternating ±0.02 m north, with the opposite sign east, averages to the centre and spreads
    // 0.02 m on each axis, with no vertical spread.
    double d = (i % 2 ? 0.02 : -0.02);
    averager.add(offset(centre, d, -d));
    // A fix of quality 0 far away is never taken.
    averager.add(offset(fixAt(33.3, 44.4, 6000, FixQuality::Invalid), 100, 100));
  }
  PositionAverager::Result r = averager.result();
  QCOMPARE(r.used, std::size_t(30));
  QCOMPARE(r.offered, std::size_t(30));
  QVERIFY(r.fixedOnly);
  Ecef known = toEcef({33.3, 44.4, 6000});
  double dist = std::hypot(r.meanEcef.x - known.x, r.meanEcef.y - known.y, r.meanEcef.z - known.z);
  QVERIFY2(dist < 0.001, qPrintable(QString::number(dist)));
  QVERIFY(std::fabs(r.sigmaNorth - 0.02) < 0.001);
  QVERIFY(std::fabs(r.sigmaEast - 0.02) < 0.001);
  QVERIFY(r.sigmaUp < 0.001);
  std::array<std::string, 3> deg = positionFields(r, PositionForm::LatLonHeight);
  // Latitude and longitude print with nine decimals, and height with three.
  QCOMPARE(QString::fromStdString(deg[0]), QStringLiteral("33.300000000"));
  QCOMPARE(QString::fromStdString(deg[1]), QStringLiteral("44.400000000"));
  QCOMPARE(QString::fromStdString(deg[2]), QStringLiteral("6000.000"));
  std::array<std::string, 3> xyz = positionFields(r, PositionForm::Ecef);
  // The first ten characters compare ECEF coordinates to the centimetre.
  QCOMPARE(QString::fromStdString(xyz[0]).left(10), QStringLiteral("3816209.60"));
  QCOMPARE(QString::fromStdString(xyz[1]).left(10), QStringLiteral("3737108.55"));
  QCOMPARE(QString::fromStdString(xyz[2]).left(10), QStringLiteral("3485109.57"));
}

void TestNmea::averagePrefersRtkFixed() {
  Fix const centre = fixAt(53.45, -2.24, 90, FixQuality::RtkFixed);
  // Four RTK-fixed fixes and four RTK-float fixes 1 m north. There are too few fixed fixes to rely
  // on alone, so all eight are averaged and both qualities are listed.
  PositionAverager few;
  for (int i = 0; i < 4; ++i) {
    few.add(centre);
    few.add(offset(fixAt(53.45, -2.24, 90, FixQuality::RtkFloat), 1, 0));
  }
  PositionAverager::Result r = few.result();
  QVERIFY(!r.fixedOnly);
  QCOMPARE(r.used, std::size_t(8));
  QCOMPARE(r.qualities, (std::vector<FixQuality>{FixQuality::RtkFixed, FixQuality::RtkFloat}));

  // Once kEnoughFixed more fixed fixes arrive, only fixed fixes are used. The float ones drop out,
  // and the latitude returns exactly to 53.45.
  for (std::size_t i = 0; i < PositionAverager::kEnoughFixed; ++i)
    few.add(centre);
  r = few.result();
  QVERIFY(r.fixedOnly);
  QCOMPARE(r.used, PositionAverager::kEnoughFixed + 4);
  QCOMPARE(r.qualities, std::vector<FixQuality>{FixQuality::RtkFixed});
  QCOMPARE(QString::fromStdString(positionFields(r, PositionForm::LatLonHeight)[0]), QStringLiteral("53.450000000"));
  // An averager with no fixes reports zero used.
  QCOMPARE(PositionAverager().result().used, std::size_t(0));
}

QTEST_GUILESS_MAIN(TestNmea)
#include "tst_nmea.moc"
