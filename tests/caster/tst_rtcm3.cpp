// The RTCM 3 scanner on real frames from a u-blox base and on frames built for one case each.
#include "core/caster/rtcm3.h"
#include "frames.h"
#include "testkit/test_data.h"

#include <QTest>

#include <map>

using caster::OtherKind;
using caster::StreamFindings;
using caster::StreamScanner;

// Lets std::string travel as a QTest data column, so that raw bytes, including NULs, pass
// unchanged.
Q_DECLARE_METATYPE(std::string)

namespace {

// Feeds the bytes in slices of piece bytes, all at arrival time 0. A piece of 0 becomes size + 1,
// so the whole input goes in one feed; empty input is never fed at all.
StreamFindings scan(std::string_view bytes, std::size_t piece = 0) {
  StreamScanner scanner;
  if (piece == 0)
    piece = bytes.size() + 1;
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    scanner.feed(bytes.substr(at, piece), 0);
  // finish comes before findings, so a frame still incomplete at the end is counted, as
  // frameCutAtTheEnd expects.
  scanner.finish();
  return scanner.findings();
}

// Reads the byte count for one kind of non-RTCM data; otherBytes is indexed by the OtherKind
// value.
std::uint64_t other(StreamFindings const &findings, OtherKind kind) {
  return findings.otherBytes[static_cast<std::size_t>(kind)];
}

} // namespace

class TestRtcm3 : public QObject {
  Q_OBJECT

private slots:
  void crcVector();
  void realFrames_data();
  void realFrames();
  void sameFindingsHoweverCut_data();
  void sameFindingsHoweverCut();
  void badCrcCountedNeverUsed();
  void frameCutAtTheEnd();
  void stationWithAntennaHeight();
  void descriptors();
  void msmSatellites();
  void otherBytes_data();
  void otherBytes();
  void intervals();
  void names_data();
  void names();
};

void TestRtcm3::crcVector() {
  // The CRC check for a frame with its own CRC appended must come out as zero.
  std::string frame("\xd3\x00\x04\x4c\xe0\x00\x80", 7);
  QCOMPARE(caster::crc24q(frame), 0xededd6u);
  QCOMPARE(caster::crc24q(frame + "\xed\xed\xd6"), 0u);
}

// Each row lists its message numbers in ascending order, because realFrames walks the findings'
// messages map in key order.
void TestRtcm3::realFrames_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QList<int>>("numbers");
  QTest::addColumn<int>("gpsSatellites");
  QTest::addColumn<QString>("antenna");
  // Each message once; the NMEA sentences and u-blox binary between them as a serial port gives them.
  QTest::newRow("RTCM3") << "rtcm3-pygpsdata-RTCM3.log"
                         << QList<int>{1005, 1007, 1059, 1060, 1077, 1087, 1097, 1117, 1127, 1230, 4072} << 10 << "ABC";
  QTest::newRow("MIXED") << "rtcm3-pygpsdata-MIXED-RTCM3.log" << QList<int>{1005, 1077, 1087, 1097, 1127, 1230, 4072}
                         << 10 << "";
}

void TestRtcm3::realFrames() {
  QFETCH(QString, file);
  QFETCH(QList<int>, numbers);
  QFETCH(int, gpsSatellites);
  QFETCH(QString, antenna);
  std::string bytes = testData(file.toLatin1().constData()).toStdString();
  StreamFindings found = scan(bytes);

  QList<int> seen;
  for (auto const &[number, stats] : found.messages) {
    seen << number;
    QCOMPARE(stats.count, 1u);
  }
  QCOMPARE(seen, numbers);
  QCOMPARE(found.badFrames, 0u);
  QCOMPARE(found.cutFrames, 0u);
  QCOMPARE(found.bytes, bytes.size());
  // Every scanned byte is counted exactly once, either inside a frame or as other data.
  QCOMPARE(found.frameBytes + found.other(), found.bytes);
  QCOMPARE(other(found, OtherKind::Nmea), 122u);
  QCOMPARE(other(found, OtherKind::Binary), 100u);

  // The data's README: ARP X 4444030.8028 m, Y 3085671.2349 m, Z 3366658.2560 m, station 0.
  QVERIFY(found.station);
  QCOMPARE(found.station->id, 0);
  QCOMPARE(found.station->x, 4444030.8028);
  QCOMPARE(found.station->y, 3085671.2349);
  QCOMPARE(found.station->z, 3366658.2560);
  QVERIFY(!found.station->antennaHeight);
  // The same base's GLL sentence in the file: 3203.94995 N, 03446.42914 E.
  caster::Geodetic where = caster::ecefToGeodetic(found.station->x, found.station->y, found.station->z);
  // 32 + 3.94995/60 is about 32.06583°. A tolerance of 1e-4° is roughly 11 m.
  QVERIFY(std::abs(where.latitude - (32 + 3.94995 / 60)) < 1e-4);
  QVERIFY(std::abs(where.longitude - (34 + 46.42914 / 60)) < 1e-4);
  QVERIFY(where.height > 50 && where.height < 100);

  auto gps = static_cast<std::size_t>(caster::Constellation::Gps);
  QCOMPARE(static_cast<int>(found.satellites[gps].count()), gpsSatellites);
  // Only bit 7 is set, so every GPS frame in the file is MSM7.
  QCOMPARE(found.msmLevels[gps].to_ulong(), 1ul << 7);
  QCOMPARE(QString::fromStdString(found.descriptors ? found.descriptors->antenna : ""), antenna);
}

// Each input must scan to the same findings however it is sliced into feeds.
void TestRtcm3::sameFindingsHoweverCut_data() {
  QTest::addColumn<std::string>("bytes");
  std::string real = testData("rtcm3-pygpsdata-RTCM3.log").toStdString();
  std::string mixed = testData("rtcm3-pygpsdata-MIXED-RTCM3.log").toStdString();
  QTest::newRow("real") << real;
  QTest::newRow("mixed") << mixed;
  QTest::newRow("cut at the end") << real.substr(0, real.size() - 40);
  std::string broken = real;
  // Flipping one bit at offset 300 breaks one frame's CRC, so this row also checks that a bad
  // frame is counted the same way at every slicing.
  broken[300] = static_cast<char>(broken[300] ^ 0x10);
  QTest::newRow("a bad CRC") << broken;
  std::string long_;
  for (int i = 0; i < 5; ++i)
    long_ += std::string(3000, 'x') + real;
  QTest::newRow("runs longer than a piece") << long_;
}

void TestRtcm3::sameFindingsHoweverCut() {
  QFETCH(std::string, bytes);
  StreamFindings whole = scan(bytes);
  for (std::size_t piece : {1, 2, 3, 5, 7, 64, 1000})
    QVERIFY2(scan(bytes, piece) == whole, qPrintable(QStringLiteral("pieces of %1").arg(piece)));
}

// A frame with a bad CRC is counted but its contents are dropped, and scanning resumes in time to
// find the next good frame.
void TestRtcm3::badCrcCountedNeverUsed() {
  std::string good = stationFrame(2003, 4444030.8028, 3085671.2349, 3366658.2560, 1.5);
  std::string bad = good;
  // Corrupts a byte inside the 1006 payload, so the station position and antenna height must not
  // be taken from it.
  bad[10] = static_cast<char>(bad[10] ^ 0x01);
  StreamFindings found = scan(bad + msmFrame(1077, 1));
  QCOMPARE(found.badFrames, 1u);
  QVERIFY(!found.station);
  QVERIFY(!found.has(1006));
  QVERIFY(found.has(1077));
  QCOMPARE(found.frameBytes + found.other(), found.bytes);
}

void TestRtcm3::frameCutAtTheEnd() {
  std::string frame = msmFrame(1077, 3);
  // The second copy stops after 10 bytes. It is reported as cut, not as bad, and is not added to
  // the 1077 count.
  StreamFindings found = scan(frame + frame.substr(0, 10));
  QCOMPARE(found.messages.at(1077).count, 1u);
  QCOMPARE(found.cutFrames, 1u);
  QCOMPARE(found.frameBytes + found.other(), found.bytes);
}

void TestRtcm3::stationWithAntennaHeight() {
  // Passing an antenna height makes stationFrame build a 1006, whose station id 2003 and height
  // come back unchanged.
  StreamFindings found = scan(stationFrame(2003, -2694685.473, -4293642.366, 3857878.924, 1.2345));
  QVERIFY(found.station);
  QCOMPARE(found.station->id, 2003);
  QCOMPARE(found.station->x, -2694685.473);
  QCOMPARE(found.station->z, 3857878.924);
  QVERIFY(found.station->antennaHeight);
  QCOMPARE(*found.station->antennaHeight, 1.2345);
  // A point in California, from the same coordinates as published with the station.
  caster::Geodetic where = caster::ecefToGeodetic(found.station->x, found.station->y, found.station->z);
  QVERIFY(std::abs(where.latitude - 37.4) < 0.1);
  QVERIFY(std::abs(where.longitude - -122.1) < 0.1);
}

void TestRtcm3::descriptors() {
  BitWriter bits;
  // The fields are packed with BitWriter and framed with frameOf, so the scanner sees a
  // well-formed 1033.
  bits.put(1033, 12).put(2003, 12).text("TRM59800.00     NONE").put(0, 8).text("5000112233");
  bits.text("SEPT POLARX5").text("5.5.0").text("3023456");
  StreamFindings found = scan(frameOf(bits.bytes()));
  QVERIFY(found.descriptors);
  caster::Descriptors expected{"TRM59800.00     NONE", "5000112233", "SEPT POLARX5", "5.5.0", "3023456"};
  QVERIFY(*found.descriptors == expected);

  // A descriptor whose length runs past the payload is no descriptor.
  BitWriter lying;
  // The length field says 200 bytes, but only one byte follows. Such a 1033 must yield no
  // descriptors at all rather than a partial set.
  lying.put(1033, 12).put(2003, 12).put(200, 8).put(0x41, 8);
  QVERIFY(!scan(frameOf(lying.bytes())).descriptors);
}

void TestRtcm3::msmSatellites() {
  // Satellites 1, 2 and 64, then 3 in the next epoch: four seen; BeiDou MSM4 and MSM7.
  StreamFindings found = scan(msmFrame(1124, 0xc000000000000001ull) + msmFrame(1127, 0x2000000000000000ull));
  auto beidou = static_cast<std::size_t>(caster::Constellation::BeiDou);
  QCOMPARE(found.satellites[beidou].count(), 4u);
  QVERIFY(found.satellites[beidou][0] && found.satellites[beidou][63]);
  // 1124 sets MSM level 4 and 1127 sets level 7, so the mask is 0x90.
  QCOMPARE(found.msmLevels[beidou].to_ulong(), (1ul << 4) | (1ul << 7));
}

void TestRtcm3::otherBytes_data() {
  QTest::addColumn<std::string>("bytes");
  QTest::addColumn<int>("kind");
  std::string rtcm2;
  for (int i = 0; i < 600; ++i)
    rtcm2 += static_cast<char>(0x40 | ((i * 37) & 0x3f));
  std::string binary;
  for (int i = 0; i < 600; ++i)
    binary += static_cast<char>((i * 151) & 0xff);
  QTest::newRow("NMEA") << std::string(
                               "$GPGGA,085924.000,2503.713568,N,12138.745829,E,1,30,0.0,135.712,M,0.000,M,,*76\r\n"
                               "$GNRMC,085924.00,A,2503.71,N,12138.74,E,0.0,,171226,,,A*6B\r\n")
                        << int(OtherKind::Nmea);
  QTest::newRow("RTCM 2") << rtcm2 << int(OtherKind::Rtcm2);
  QTest::newRow("source table")
      << std::string("SOURCETABLE 200 OK\r\n\r\nSTR;M1;Bonn;RTCM 3.2;;2;GPS;;DEU;50;7;0;0;;none;B;N;0;\r\n")
      << int(OtherKind::SourceTable);
  QTest::newRow("HTML") << std::string("<!DOCTYPE html><HTML><body>Welcome to the caster</body></HTML>")
                        << int(OtherKind::Html);
  QTest::newRow("text") << std::string("Server busy, try again later.\r\n") << int(OtherKind::Text);
  QTest::newRow("binary") << binary << int(OtherKind::Binary);
}

// Each input is counted entirely under its one expected kind, and no RTCM message is found in it.
void TestRtcm3::otherBytes() {
  QFETCH(std::string, bytes);
  QFETCH(int, kind);
  StreamFindings found = scan(bytes);
  QCOMPARE(other(found, static_cast<OtherKind>(kind)), bytes.size());
  QCOMPARE(found.other(), bytes.size());
  QVERIFY(found.messages.empty());
}

// Intervals are derived from the spacing of arrival times and, for MSM, from epoch times.
void TestRtcm3::intervals() {
  StreamScanner scanner;
  for (int epoch = 0; epoch < 5; ++epoch) {
    // 1077 arrives at times 0, 1, 2, 3 and 4, so its interval is 1.0. 1230 arrives only on even
    // epochs (0, 2 and 4), so its interval is 2.0 and its count is 3.
    scanner.feed(msmFrame(1077, 1), epoch * 1.0);
    if (epoch % 2 == 0)
      scanner.feed(bareFrame(1230), epoch * 1.0);
  }
  QCOMPARE(*scanner.findings().messages.at(1077).interval(), 1.0);
  QCOMPARE(*scanner.findings().messages.at(1230).interval(), 2.0);
  QCOMPARE(scanner.findings().messages.at(1230).count, 3u);
  // Stats built with no frames have no interval.
  QVERIFY(!caster::MessageStats{}.interval());

  // The epoch times tell the interval where arrival does not: a burst, and the week's rollover.
  StreamScanner burst;
  // The epochs are milliseconds of the GPS week, whose 604800000 wraps to 0. Every frame arrives
  // at the same time, 5.0, so only the epoch times show the 1 s spacing across the rollover.
  for (std::uint32_t epoch : {604798000u, 604799000u, 0u, 1000u})
    burst.feed(msmFrame(1077, 1, epoch) + msmFrame(1077, 1, epoch), 5.0);
  // Each epoch is sent twice, so 4 × 2 = 8 frames are counted.
  QCOMPARE(burst.findings().messages.at(1077).count, 8u);
  QCOMPARE(*burst.findings().messages.at(1077).interval(), 1.0);
  std::string frame = msmFrame(1127, 1, 123456);
  // The substr drops the 3-byte header and the 3-byte CRC, leaving the bare payload that msmEpoch
  // reads.
  QCOMPARE(*caster::msmEpoch(frame.substr(3, frame.size() - 6)), 123456u);
}

void TestRtcm3::names_data() {
  QTest::addColumn<int>("number");
  QTest::addColumn<QString>("name");
  QTest::newRow("1005") << 1005 << "Station position";
  QTest::newRow("1006") << 1006 << "Station position and antenna height";
  QTest::newRow("1033") << 1033 << "Receiver and antenna descriptors";
  QTest::newRow("1074") << 1074 << "GPS MSM4";
  QTest::newRow("1077") << 1077 << "GPS MSM7";
  QTest::newRow("1087") << 1087 << "GLONASS MSM7";
  QTest::newRow("1107") << 1107 << "SBAS MSM7";
  QTest::newRow("1117") << 1117 << "QZSS MSM7";
  QTest::newRow("1124") << 1124 << "BeiDou MSM4";
  QTest::newRow("1137") << 1137 << "NavIC MSM7";
  QTest::newRow("1230") << 1230 << "GLONASS code-phase biases";
  QTest::newRow("1060") << 1060 << "GPS SSR orbit and clock correction";
  QTest::newRow("1243") << 1243 << "Galileo SSR orbit and clock correction";
  QTest::newRow("1263") << 1263 << "BeiDou SSR high-rate clock correction";
  QTest::newRow("4072") << 4072 << "Proprietary (u-blox)";
  // A number missing from the name table gives the generic name.
  QTest::newRow("1078") << 1078 << "Unknown message";
}

void TestRtcm3::names() {
  QFETCH(int, number);
  QFETCH(QString, name);
  QCOMPARE(QString::fromStdString(caster::messageName(number)), name);
}

// No widgets are involved, so the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestRtcm3)
#include "tst_rtcm3.moc"
