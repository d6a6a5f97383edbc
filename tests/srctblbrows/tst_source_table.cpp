// The source table's parser on the two real tables and on the quirks casters produce; the
// distance, the command line and the path handed back.
#include "core/caster/great_circle.h"
#include "core/caster/source_table.h"
#include "srctblbrows/browser_arguments.h"
#include "srctblbrows/chosen_path.h"
#include "testkit/test_data.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <optional>

// Lets QTest::addColumn and QFETCH carry optional numbers, so "no value" can be an expected result
// in a row.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Linear search for the first stream with that mountpoint. A missing one ends the test process
// through qFatal, so the reference returned always refers to an element of table.
caster::StreamRecord const &stream(caster::SourceTable const &table, std::string const &mountpoint) {
  for (caster::StreamRecord const &s : table.streams)
    if (s.mountpoint == mountpoint)
      return s;
  qFatal("no mountpoint %s", mountpoint.c_str());
}

// Compares optional doubles as text with 10 significant digits, so a parsed 50.09 and the literal
// 50.09 agree even if they differ in the last bits. An empty optional prints "empty", which no
// number prints.
QString shown(std::optional<double> value) {
  return value ? QString::number(*value, 'g', 10) : QStringLiteral("empty");
}

} // namespace

// initTestCase switches the whole process to a comma-decimal locale before any other slot runs,
// and cleanupTestCase switches back.
class TestSourceTable : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void realTables_data();
  void realTables();
  void eurefFields();
  void rbmcFields();
  void quotedSemicolons_data();
  void quotedSemicolons();
  void shortAndLongRecords();
  void lineEnds_data();
  void lineEnds();
  void numbers_data();
  void numbers();
  void greatCircle_data();
  void greatCircle();
  void arguments_data();
  void arguments();
  void chosenPath_data();
  void chosenPath();

private:
  // Holds the compiled locale. It lives as long as the test object, so the LOCPATH set in
  // initTestCase stays valid for every test.
  QTemporaryDir locales_;
};

// A locale whose decimal separator is a comma, so that a parser reading numbers by the user's
// locale gives itself away. On Linux built with glibc's localedef into a folder of the test's own;
// Windows has it already, under the C runtime's own name.
void TestSourceTable::initTestCase() {
#ifdef Q_OS_WIN
  // The C runtime's name for the German locale, whose decimal separator is a comma.
  QVERIFY(std::setlocale(LC_ALL, "German_Germany.1252") != nullptr);
#else
  // Compiles the de_DE definition with UTF-8 into the temporary folder, so the test does not
  // depend on locales installed on the system.
  QProcess localedef;
  localedef.start(QStringLiteral("localedef"),
                  {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                   locales_.filePath(QStringLiteral("de_DE.UTF-8"))});
  // Up to two minutes, since compiling a locale can be slow.
  QVERIFY2(localedef.waitForFinished(120000), "localedef (Debian's package locales) did not run");
  // LOCPATH must be set before setlocale, so the C library looks in the test's folder.
  qputenv("LOCPATH", locales_.path().toLocal8Bit());
  QVERIFY(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr);
#endif
  // Confirms that the comma is now the decimal point. Without it the number tests would pass
  // without proving anything about locale use.
  QCOMPARE(*std::localeconv()->decimal_point, ',');
  // Qt's default locale is switched as well, so reading numbers through QLocale's defaults would
  // also trip on the comma.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestSourceTable::cleanupTestCase() {
  // Back to the C locale and Qt's C locale, so nothing after the tests inherits the German one.
  std::setlocale(LC_ALL, "C");
  QLocale::setDefault(QLocale::c());
}

// The last column expects every stream in both files to have a position. The row names note the
// line ends each file uses.
void TestSourceTable::realTables_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("streams");
  QTest::addColumn<int>("casters");
  QTest::addColumn<int>("networks");
  QTest::addColumn<int>("expectedWithPosition");
  QTest::newRow("EUREF-IP, CR CR LF") << "euref_ip.sourcetable" << 221 << 5 << 3 << 221;
  QTest::newRow("RBMC, LF") << "rbmc_sourcetable.txt" << 139 << 2 << 1 << 139;
}

void TestSourceTable::realTables() {
  QFETCH(int, streams);
  QFETCH(int, casters);
  QFETCH(int, networks);
  QFETCH(int, expectedWithPosition);
  QFETCH(QString, file);
  // Parses the whole file as one string, line ends and all.
  caster::SourceTable table = caster::parseSourceTable(testData(file.toLatin1().constData()).toStdString());
  QCOMPARE(int(table.streams.size()), streams);
  QCOMPARE(int(table.casters.size()), casters);
  QCOMPARE(int(table.networks.size()), networks);
  int withPosition = 0;
  for (caster::StreamRecord const &s : table.streams) {
    // bool adds as 0 or 1, so this counts the streams that have both a latitude and a longitude.
    withPosition += s.latitude && s.longitude;
    // No CR of the line ends may stick to the last field.
    QVERIFY2(s.misc.find('\r') == std::string::npos, s.mountpoint.c_str());
    // Every stream in both files has NMEA 0, read as a number rather than left empty.
    QCOMPARE(s.nmea, std::optional<int>(0));
  }
  QCOMPARE(withPosition, expectedWithPosition);
}

// Every field of the first record, then records chosen for their quirks, then the first caster and
// the last network.
void TestSourceTable::eurefFields() {
  caster::SourceTable table = caster::parseSourceTable(testData("euref_ip.sourcetable").toStdString());
  caster::StreamRecord const &first = table.streams.front();
  QCOMPARE(first.mountpoint, "AGRN00ITA0");
  QCOMPARE(first.identifier, "Agrigento");
  QCOMPARE(first.format, "RTCM 3.3");
  QCOMPARE(first.carrier, std::optional<int>(2));
  QCOMPARE(first.navSystem, "GPS+GLO+GAL+BDS");
  QCOMPARE(first.network, "EUREF");
  QCOMPARE(first.country, "ITA");
  QCOMPARE(first.latitude, std::optional<double>(37.30));
  QCOMPARE(first.longitude, std::optional<double>(13.60));
  QCOMPARE(first.solution, std::optional<int>(0));
  QCOMPARE(first.generator, "LEICA GR30");
  QCOMPARE(first.compression, "none");
  QCOMPARE(first.authentication, "B");
  QCOMPARE(first.fee, "N");
  QCOMPARE(first.bitrate, std::optional<int>(9600));
  QCOMPARE(first.misc, "euref-ip.asi.it:2101/AGRN00ITA0(1)");
  QCOMPARE(table.streams.back().mountpoint, "ZZON00HUN0");
  // The table's quirks: a misc field cut short, an empty compression field, a country code that
  // is not ISO's, an empty misc field, a fee.
  QCOMPARE(stream(table, "NYA200NOR0").misc, "igs-ip.net:2101/NYA200NOR0(1");
  QCOMPARE(stream(table, "DLF100NLD0").compression, "");
  QCOMPARE(stream(table, "DLF100NLD0").fee, "N");
  // An unusual country code is kept as text, without checking it.
  QCOMPARE(stream(table, "ENAO00PRT0").country, "POR");
  QCOMPARE(stream(table, "ENAO00PRT0").longitude, std::optional<double>(-28.03));
  QCOMPARE(stream(table, "WUTH00NOR0").misc, "");
  QCOMPARE(stream(table, "PFA300AUT0").fee, "Y");
  // A carrier of 0 is a value, not an empty field.
  QCOMPARE(stream(table, "BCEP00BKG0").carrier, std::optional<int>(0));

  caster::CasterRecord const &caster = table.casters.front();
  QCOMPARE(caster.host, "192.106.234.17");
  QCOMPARE(caster.port, std::optional<int>(2101));
  QCOMPARE(caster.identifier, "NTRIPcaster/2.0.21");
  QCOMPARE(caster.operatorName, "ASI - eGeos");
  QCOMPARE(caster.fallbackHost, "0.0.0.0");
  QCOMPARE(caster.fallbackPort, std::optional<int>(0));
  QCOMPARE(caster.misc, "http://euref-ip.asi.it");
  caster::NetworkRecord const &network = table.networks.back();
  QCOMPARE(network.identifier, "MISC");
  QCOMPARE(network.operatorName, "BKG");
  QCOMPARE(network.webStream, "https://igs.bkg.bund.de:443/root_ftp/MISC/station/rnxskl/");
  QCOMPARE(network.misc, "none");
}

// This table's casters end after the position: no fallback fields, so its web page lands in misc.
void TestSourceTable::rbmcFields() {
  caster::SourceTable table = caster::parseSourceTable(testData("rbmc_sourcetable.txt").toStdString());
  // Casters that end their record after the position: no fallback fields, the web page is misc.
  caster::CasterRecord const &caster = table.casters.back();
  QCOMPARE(caster.host, "gps-ntrip.ibge.gov.br");
  QCOMPARE(caster.latitude, std::optional<double>(-22.91));
  QCOMPARE(caster.longitude, std::optional<double>(-43.22));
  QCOMPARE(caster.fallbackHost, "");
  // An absent fallback port is an empty optional, unlike the 0 in the other table.
  QCOMPARE(caster.fallbackPort, std::optional<int>());
  QCOMPARE(caster.misc, "http://www.ibge.gov.br/english");
  // A latitude close to the equator is still read exactly.
  QCOMPARE(stream(table, "APMA0").latitude, std::optional<double>(0.05));
  QCOMPARE(stream(table, "BRAZ1").identifier, "Brasilia");
  // Parentheses and a slash within an identifier are kept whole.
  QCOMPARE(stream(table, "CEFE1").identifier, "Vitoria(CEFET)");
  QCOMPARE(stream(table, "MSGR0").identifier, "Campo Grande/Embrapa");
  QCOMPARE(table.streams.back().misc, "RBMC-VICO");
}

// A field counts as quoted only when it starts with a quote; a quote later in a field is plain
// text. An unclosed quote keeps the rest of the line as text, opening quote included, and leaves
// the later fields empty. Missing trailing fields are empty.
void TestSourceTable::quotedSemicolons_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QStringList>("expectedFields"); // identifier, operator, authentication, fee of a NET record
  QTest::newRow("plain") << "NET;A;B;C;D" << QStringList{"A", "B", "C", "D"};
  QTest::newRow("quoted semicolon") << "NET;A;\";\";B;C" << QStringList{"A", ";", "B", "C"};
  QTest::newRow("quoted text with semicolons") << "NET;\"x;y;z\";B;C;D" << QStringList{"x;y;z", "B", "C", "D"};
  QTest::newRow("a quote within text is text") << "NET;5\" dish;B;C" << QStringList{"5\" dish", "B", "C", ""};
  QTest::newRow("quoted field not closed") << "NET;\"A;B;C" << QStringList{"\"A;B;C", "", "", ""};
  QTest::newRow("empty fields") << "NET;;;;" << QStringList{"", "", "", ""};
  QTest::newRow("empty quoted") << "NET;\"\";B;C;D" << QStringList{"", "B", "C", "D"};
}

void TestSourceTable::quotedSemicolons() {
  QFETCH(QString, line);
  QFETCH(QStringList, expectedFields);
  // A single NET line without a line end still makes one network record.
  caster::NetworkRecord network = caster::parseSourceTable(line.toStdString()).networks.front();
  QStringList fields{QString::fromStdString(network.identifier), QString::fromStdString(network.operatorName),
                     QString::fromStdString(network.authentication), QString::fromStdString(network.fee)};
  QCOMPARE(fields, expectedFields);

  // In a STR line, a quoted identifier and quoted format details each hold semicolons. The carrier
  // after them is still 2, which shows the later fields did not shift.
  caster::SourceTable table = caster::parseSourceTable("STR;M;\"Bonn; Poppelsdorf\";RTCM 3.2;\"1004(1);1012(1)\";2\n");
  QCOMPARE(table.streams.front().identifier, "Bonn; Poppelsdorf");
  QCOMPARE(table.streams.front().formatDetails, "1004(1);1012(1)");
  QCOMPARE(table.streams.front().carrier, std::optional<int>(2));
}

// A record with fewer fields leaves the rest empty. Fields past misc are joined into misc with
// their semicolons and quotes, but a single quoted misc loses its quotes. A bare "STR" line still
// counts as a stream with an empty mountpoint, so the table has four.
void TestSourceTable::shortAndLongRecords() {
  caster::SourceTable table =
      caster::parseSourceTable("STR;BASE;\n"
                               "STR;FULL;i;RTCM 3.2;d;2;GPS;N;DEU;50.1;8.6;1;0;g;none;B;N;9600;misc;extra;\"x;y\"\n"
                               "STR;QUOTED;i;f;d;2;GPS;N;DEU;50;8;1;0;g;none;B;N;9600;\"a;b\"\n"
                               "CAS;h\n"
                               "NET;N;O;B;N;w1;w2;w3;m1;m2\n"
                               "STR\n");
  QCOMPARE(int(table.streams.size()), 4);
  caster::StreamRecord const &base = table.streams[0];
  QCOMPARE(base.mountpoint, "BASE");
  QCOMPARE(base.identifier, "");
  QCOMPARE(base.carrier, std::optional<int>());
  QCOMPARE(base.latitude, std::optional<double>());
  QCOMPARE(base.bitrate, std::optional<int>());
  QCOMPARE(base.misc, "");
  // The extra fields keep their original text: the quoted "x;y" keeps its quotes here.
  QCOMPARE(table.streams[1].misc, "misc;extra;\"x;y\"");
  QCOMPARE(table.streams[1].bitrate, std::optional<int>(9600));
  QCOMPARE(table.streams[2].misc, "a;b");
  QCOMPARE(table.streams[3].mountpoint, "");
  QCOMPARE(table.casters.front().host, "h");
  QCOMPARE(table.casters.front().port, std::optional<int>());
  // NET fields after the fee come in order, so w3 is the web-registration field and m1;m2 forms
  // misc.
  QCOMPARE(table.networks.front().webRegistration, "w3");
  QCOMPARE(table.networks.front().misc, "m1;m2");
}

// The parser splits on LF and drops CRs before it, ignores the record types it does not know
// (including lowercase "str"), skips blank lines and stops at ENDSOURCETABLE. A missing final line
// end still yields the last record.
void TestSourceTable::lineEnds_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QStringList>("expectedMountpoints");
  QTest::newRow("LF") << QByteArray("STR;A;i\nSTR;B;i\n") << QStringList{"A", "B"};
  QTest::newRow("CR LF") << QByteArray("STR;A;i\r\nSTR;B;i\r\n") << QStringList{"A", "B"};
  QTest::newRow("CR CR LF") << QByteArray("STR;A;i\r\r\nSTR;B\r\r\n") << QStringList{"A", "B"};
  QTest::newRow("no line end at the end") << QByteArray("STR;A;i\nSTR;B") << QStringList{"A", "B"};
  QTest::newRow("stops at ENDSOURCETABLE") << QByteArray("STR;A\r\nENDSOURCETABLE\r\nSTR;B\r\n") << QStringList{"A"};
  QTest::newRow("blank lines, other lines")
      << QByteArray("\n\r\nSTR;A\nstr;lower\nXYZ;B\nSTR;C\n") << QStringList{"A", "C"};
  QTest::newRow("zero byte inside a field")
      << QByteArray("STR;A\0B;i\n", 10) << QStringList{QString::fromLatin1("A\0B", 3)};
  QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestSourceTable::lineEnds() {
  QFETCH(QStringList, expectedMountpoints);
  QFETCH(QByteArray, text);
  QStringList mountpoints;
  // toStdString copies by size, so the zero byte reaches the parser.
  for (caster::StreamRecord const &s : caster::parseSourceTable(text.toStdString()).streams)
    mountpoints << QString::fromLatin1(s.mountpoint.data(), qsizetype(s.mountpoint.size()));
  QCOMPARE(mountpoints, expectedMountpoints);
}

// Accepted: a decimal point, surrounding blanks and a leading plus. Rejected, and left empty: a
// comma decimal, an exponent, nan and inf, a bitrate beyond int, a latitude past 90, a longitude
// below -180, a lone "-" and trailing units. An east longitude of 350 is folded to 350 - 360 =
// -10.
void TestSourceTable::numbers_data() {
  QTest::addColumn<QString>("latitude");
  QTest::addColumn<QString>("longitude");
  QTest::addColumn<QString>("bitrate");
  QTest::addColumn<std::optional<double>>("expectedLatitude");
  QTest::addColumn<std::optional<double>>("expectedLongitude");
  QTest::addColumn<std::optional<int>>("expectedBitrate");
  using D = std::optional<double>;
  using I = std::optional<int>;
  QTest::newRow("plain") << "50.09"
                         << "8.66"
                         << "9600" << D(50.09) << D(8.66) << I(9600);
  QTest::newRow("negative, integral") << "-22"
                                      << "-43.5"
                                      << "0" << D(-22) << D(-43.5) << I(0);
  QTest::newRow("blanks and plus") << " 50.5 "
                                   << "+8"
                                   << " 300 " << D(50.5) << D(8) << I(300);
  QTest::newRow("comma decimal is no number") << "50,09"
                                              << "8,66"
                                              << "9.600" << D() << D() << I();
  QTest::newRow("text") << "abc"
                        << "n/a"
                        << "fast" << D() << D() << I();
  QTest::newRow("empty") << ""
                         << ""
                         << "" << D() << D() << I();
  QTest::newRow("exponent") << "1e1"
                            << "5E0"
                            << "1e3" << D() << D() << I();
  QTest::newRow("not finite") << "nan"
                              << "inf"
                              << "99999999999999999999" << D() << D() << I();
  QTest::newRow("out of range") << "90.5"
                                << "-180.5"
                                << "-" << D() << D() << I();
  QTest::newRow("east longitude past 180") << "-90"
                                           << "350"
                                           << "1" << D(-90) << D(-10) << I(1);
  QTest::newRow("trailing text") << "50.1N"
                                 << "8.6E"
                                 << "9600bps" << D() << D() << I();
}

// Read in the comma locale set up for the whole test, as a user in Germany would run it.
void TestSourceTable::numbers() {
  // The row's values fill the latitude, longitude and bitrate fields of a full STR line ending in
  // misc.
  QFETCH(std::optional<double>, expectedLatitude);
  QFETCH(std::optional<double>, expectedLongitude);
  QFETCH(std::optional<int>, expectedBitrate);
  QFETCH(QString, latitude);
  QFETCH(QString, longitude);
  QFETCH(QString, bitrate);
  std::string line = "STR;M;i;f;d;2;GPS;N;DEU;" + latitude.toStdString() + ";" + longitude.toStdString() +
                     ";0;0;g;none;B;N;" + bitrate.toStdString() + ";misc\n";
  caster::StreamRecord s = caster::parseSourceTable(line).streams.front();
  // Compared through shown(), since double parsing can differ in the last bits.
  QCOMPARE(shown(s.latitude), shown(expectedLatitude));
  QCOMPARE(shown(s.longitude), shown(expectedLongitude));
  QCOMPARE(s.bitrate, expectedBitrate);
  QCOMPARE(s.misc, "misc");
}

// Each row gives two points as latitude and longitude in degrees, the expected distance in
// kilometres and the tolerance.
void TestSourceTable::greatCircle_data() {
  QTest::addColumn<double>("lat1");
  QTest::addColumn<double>("lon1");
  QTest::addColumn<double>("lat2");
  QTest::addColumn<double>("lon2");
  QTest::addColumn<double>("km");
  QTest::addColumn<double>("tolerance");
  // One degree of a great circle is 111.195 km on the mean sphere.
  QTest::newRow("same point") << 50.0 << 8.0 << 50.0 << 8.0 << 0.0 << 1e-9;
  QTest::newRow("one degree north") << 50.0 << 8.0 << 51.0 << 8.0 << 111.195 << 0.001;
  QTest::newRow("along the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 111.195 << 0.001;
  // 179.5 and -179.5 are one degree apart across the date line, not 359.
  QTest::newRow("across the date line") << 0.0 << 179.5 << 0.0 << -179.5 << 111.195 << 0.001;
  // Pole to pole is half a great circle: 180 times 111.195 km, or 20015.114 km.
  QTest::newRow("pole to pole") << 90.0 << 0.0 << -90.0 << 0.0 << 20015.114 << 0.01;
  // (10,20) and (-10,-160) are antipodes, so their distance is also half a great circle.
  QTest::newRow("antipodes") << 10.0 << 20.0 << -10.0 << -160.0 << 20015.114 << 0.01;
  // Frankfurt to Wettzell by the spherical law of cosines: 321.806 km.
  QTest::newRow("Frankfurt to Wettzell") << 50.09 << 8.66 << 49.14 << 12.88 << 321.806 << 0.001;
}

void TestSourceTable::greatCircle() {
  QFETCH(double, lat1);
  QFETCH(double, lon1);
  QFETCH(double, lat2);
  QFETCH(double, lon2);
  QFETCH(double, km);
  QFETCH(double, tolerance);
  // Takes two {latitude, longitude} pairs in degrees. On failure the message shows the computed
  // distance to 4 decimals.
  double there = caster::greatCircleKm({lat1, lon1}, {lat2, lon2});
  QVERIFY2(std::abs(there - km) <= tolerance, qPrintable(QString::number(there, 'f', 4)));
}

// The address and port are split at the last ':'. A missing or empty port falls back to NTRIP's
// 2101. Options may come before the address and take their value either after '=' or as the next
// word. An argument fault does not clear what was already parsed, and the first fault found goes
// into error.
void TestSourceTable::arguments_data() {
  QTest::addColumn<QStringList>("words");
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("port");
  QTest::addColumn<QString>("expectedPosition");
  QTest::addColumn<QString>("choose");
  QTest::addColumn<QString>("error");
  QTest::newRow("as the dialog starts it") << QStringList{"caster.example:2101"} << "caster.example"
                                           << "2101"
                                           << ""
                                           << ""
                                           << "";
  QTest::newRow("with a position") << QStringList{"h:2102", "--position", "50.1,-8.25"} << "h"
                                   << "2102"
                                   << "50.1,-8.25"
                                   << ""
                                   << "";
  QTest::newRow("options with =") << QStringList{"--position=-33.5,151", "--choose=MNT", "h:1"} << "h"
                                  << "1"
                                  << "-33.5,151"
                                  << "MNT"
                                  << "";
  QTest::newRow("no port: NTRIP's") << QStringList{"h"} << "h"
                                    << "2101"
                                    << ""
                                    << ""
                                    << "";
  QTest::newRow("empty port: NTRIP's") << QStringList{"h:"} << "h"
                                       << "2101"
                                       << ""
                                       << ""
                                       << "";
  QTest::newRow("empty fields of the dialog") << QStringList{":"} << ""
                                              << "2101"
                                              << ""
                                              << ""
                                              << "no caster address given";
  QTest::newRow("nothing") << QStringList{} << ""
                           << "2101"
                           << ""
                           << ""
                           << "no caster address given";
  // A port that is not a number is kept as text, next to the error.
  QTest::newRow("bad port") << QStringList{"h:21x"} << "h"
                            << "21x"
                            << ""
                            << ""
                            << "the port \"21x\" is not a number from 1 to 65535";
  QTest::newRow("port 0") << QStringList{"h:0"} << "h"
                          << "0"
                          << ""
                          << ""
                          << "the port \"0\" is not a number from 1 to 65535";
  // A comma decimal turns the value into four parts, which is not LAT,LON.
  QTest::newRow("comma-decimal position") << QStringList{"h:1", "--position", "50,1,8,2"} << "h"
                                          << "1"
                                          << ""
                                          << ""
                                          << "--position \"50,1,8,2\" is not LAT,LON in decimal degrees";
  QTest::newRow("position out of range") << QStringList{"h:1", "--position", "91,8"} << "h"
                                         << "1"
                                         << ""
                                         << ""
                                         << "--position \"91,8\" is not LAT,LON in decimal degrees";
  QTest::newRow("option without value") << QStringList{"h:1", "--choose"} << "h"
                                        << "1"
                                        << ""
                                        << ""
                                        << "--choose needs a value";
  QTest::newRow("unknown option") << QStringList{"h:1", "--fast"} << "h"
                                  << "1"
                                  << ""
                                  << ""
                                  << "unknown option --fast";
  // The second address is named in the error; the first one stays parsed.
  QTest::newRow("two casters") << QStringList{"h:1", "g:2"} << "h"
                               << "1"
                               << ""
                               << ""
                               << "more than one caster given: g:2";
}

void TestSourceTable::arguments() {
  QFETCH(QString, address);
  QFETCH(QString, port);
  QFETCH(QString, expectedPosition);
  QFETCH(QString, choose);
  QFETCH(QString, error);
  QFETCH(QStringList, words);
  std::vector<std::string> arguments;
  for (QString const &word : words)
    arguments.push_back(word.toStdString());
  // parsed.error carries the fault as text; it is empty when the words are fine.
  srctbl::BrowserArguments parsed = srctbl::parseBrowserArguments(arguments);
  QCOMPARE(QString::fromStdString(parsed.address), address);
  QCOMPARE(QString::fromStdString(parsed.port), port);
  // The position is rebuilt as text, so a missing position compares as an empty string.
  QString position = parsed.position
                         ? QStringLiteral("%1,%2").arg(parsed.position->latitude).arg(parsed.position->longitude)
                         : QString();
  QCOMPARE(position, expectedPosition);
  QCOMPARE(QString::fromStdString(parsed.choose), choose);
  QCOMPARE(QString::fromStdString(parsed.error), error);
}

// The path is user:password@host:port/mountpoint: and is built even when a problem is reported.
// '@', ':' and '/' are allowed in the password unless an '@' comes before a '/'. A ':' in the user
// ID or mountpoint is refused. At most 255 bytes: ":@h:2101/" is 9 bytes, so 245 M's plus the
// final ':' make 255.
void TestSourceTable::chosenPath_data() {
  QTest::addColumn<QString>("user");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("mountpoint");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("problem");
  QTest::newRow("no login") << ""
                            << ""
                            << "MNT"
                            << ":@h:2101/MNT:"
                            << "";
  QTest::newRow("login") << "u"
                         << "p"
                         << "MNT"
                         << "u:p@h:2101/MNT:"
                         << "";
  QTest::newRow("password with @ and :") << "u"
                                         << "p@:x"
                                         << "MNT"
                                         << "u:p@:x@h:2101/MNT:"
                                         << "";
  QTest::newRow("password with /") << "u"
                                   << "a/b"
                                   << "MNT"
                                   << "u:a/b@h:2101/MNT:"
                                   << "";
  QTest::newRow("password with @ before /")
      << "u"
      << "a@/b"
      << "MNT"
      << "u:a@/b@h:2101/MNT:"
      << "a \":\", \"@\" or \"/\" in the user ID, password or mountpoint would not "
         "reach Rovanta as it is";
  QTest::newRow("user with :") << "u:v"
                               << "p"
                               << "MNT"
                               << "u:v:p@h:2101/MNT:"
                               << "a \":\", \"@\" or \"/\" in the user ID, password or mountpoint would not "
                                  "reach Rovanta as it is";
  QTest::newRow("mountpoint with :") << ""
                                     << ""
                                     << "M:T"
                                     << ":@h:2101/M:T:"
                                     << "a \":\", \"@\" or \"/\" in the user ID, password or mountpoint would not "
                                        "reach Rovanta as it is";
  QString longName(245, QLatin1Char('M'));
  QTest::newRow("255 bytes fit") << ""
                                 << "" << longName << ":@h:2101/" + longName + ":"
                                 << "";
  // One more M makes 256 bytes, and the problem names that length.
  QTest::newRow("256 bytes do not") << ""
                                    << "" << longName + "M"
                                    << ":@h:2101/" + longName + "M:"
                                    << "the choice is 256 bytes long; Rovanta takes at most 255";
}

// The host "h" and port "2101" are fixed, so every expected path contains "@h:2101/".
void TestSourceTable::chosenPath() {
  QFETCH(QString, user);
  QFETCH(QString, password);
  QFETCH(QString, mountpoint);
  QFETCH(QString, path);
  QFETCH(QString, problem);
  srctbl::ChosenPath chosen =
      srctbl::chosenPath(user.toStdString(), password.toStdString(), "h", "2101", mountpoint.toStdString());
  QCOMPARE(QString::fromStdString(chosen.path), path);
  QCOMPARE(QString::fromStdString(chosen.problem), problem);
}

// No widgets are involved, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSourceTable)
#include "tst_source_table.moc"
