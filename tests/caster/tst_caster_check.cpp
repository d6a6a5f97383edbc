// The caster check: its requests and its reading of answers as plain functions, then the whole
// check against a loopback caster in each way real casters answer, in both roles.
#include "core/caster/caster_answer.h"
#include "core/caster/caster_check.h"
#include "core/caster/check_request.h"
#include "frames.h"
#include "stream_caster.h"
#include "testkit/test_data.h"

#include "rovanta_version.h"

#include <QSignalSpy>
#include <QTest>

using caster::CasterAnswer;
using caster::CheckRole;
using caster::CheckTarget;
using Style = StreamCaster::Style;

// These declarations let data-driven test columns carry Style, CheckRole and std::string values.
Q_DECLARE_METATYPE(StreamCaster::Style)
Q_DECLARE_METATYPE(caster::CheckRole)
Q_DECLARE_METATYPE(std::string)

namespace {

// The password holds a colon, which the Basic credentials carry unchanged. The tests search every
// request and every finding for it.
constexpr char kPassword[] = "s3cr:et";
// Near the base of the recorded data (32.0658 N, 34.7738 E), a few kilometres north.
constexpr char kGga[] = "$GPGGA,085924.000,3206.0000,N,03446.4300,E,1,12,0.8,50.0,M,17.0,M,,*5B";

// The recorded RTCM 3 log. answers() expects seven messages from it whenever the kind is Stream.
QByteArray recorded() { return testData("rtcm3-pygpsdata-MIXED-RTCM3.log"); }

QByteArray bytes(std::string const &text) { return QByteArray::fromStdString(text); }

// Most styles serve the recording. The others need bytes the recording cannot give.
QByteArray streamFor(Style style) {
  switch (style) {
  case Style::Drip:
    // A 1006 for station 2003 with a 1.5 m antenna height, then MSM7 frames whose masks 7 and 3
    // hold satellites 62 to 64 and 63 to 64. The drip row expects "GPS BeiDou (MSM7), station
    // 2003" from these.
    return bytes(stationFrame(2003, 4444030.8028, 3085671.2349, 3366658.2560, 1.5) + msmFrame(1077, 7) +
                 msmFrame(1127, 3));
  case Style::CrcErrors: {
    QByteArray stream = recorded();
    QByteArray broken = bytes(msmFrame(1087, 1));
    // Flips one bit in payload byte 5, which is frame byte 8 after the three-byte header, so the
    // stored CRC no longer matches. The recording before it stays intact, so the verdict is still
    // "Corrections OK" next to the failed-CRC note.
    broken[8] = static_cast<char>(broken[8] ^ 0x40);
    return stream + broken;
  }
  case Style::SsrOnly:
    // Number-only messages: 1057, 1058 and 1243 fall within the orbit and clock ranges that the
    // SSR-only verdict names.
    return bytes(bareFrame(1057) + bareFrame(1058) + bareFrame(1243));
  case Style::Rtcm2: {
    QByteArray rtcm2;
    // 300 bytes, each between 0x40 and 0x7F, so no 0xD3 preamble can appear among them.
    for (int i = 0; i < 300; ++i)
      rtcm2 += static_cast<char>(0x40 | ((i * 37) & 0x3f));
    return rtcm2;
  }
  default:
    return recorded();
  }
}

// A target on the loopback with user "rover" and kPassword. The port is stored as text, the form
// in which the requests carry it.
CheckTarget target(quint16 port, CheckRole role, QString const &mountpoint) {
  CheckTarget t;
  t.role = role;
  t.address = "127.0.0.1";
  t.port = std::to_string(port);
  t.mountpoint = mountpoint.toStdString();
  t.user = "rover";
  t.password = kPassword;
  return t;
}

// Short waits keep failing rows to seconds. total bounds the whole check, and runCheck waits 3 s
// beyond it.
caster::CheckTiming quick() {
  caster::CheckTiming timing;
  timing.answer = std::chrono::milliseconds(1000);
  timing.stream = std::chrono::milliseconds(1000);
  timing.total = std::chrono::milliseconds(4000);
  timing.ggaRepeat = std::chrono::milliseconds(300);
  return timing;
}

// Runs one check to its end. It returns the finished signal's findings, or "(no end)" when no
// signal comes within total plus 3 s.
QStringList runCheck(CheckTarget const &t, caster::CheckTiming timing = quick()) {
  caster::CasterCheck check(t, timing);
  QSignalSpy finished(&check, &caster::CasterCheck::finished);
  check.start();
  // On Windows a refused connection to the loopback is reported within connectToHost().
  if (finished.isEmpty() && !finished.wait(static_cast<int>(timing.total.count()) + 3000))
    return {QStringLiteral("(no end)")};
  // The first argument of the first signal is the list of findings, and its first entry is the
  // verdict the rows match.
  return finished.first().first().toStringList();
}

// Feeds answer in slices of length piece, then calls end(). It joins kind, status text, frame
// bytes and table size into one string, so any way of splitting can be compared with a single
// whole feed.
std::string fed(std::string_view answer, std::size_t piece) {
  CasterAnswer whole;
  for (std::size_t at = 0; at < answer.size(); at += piece)
    whole.feed(answer.substr(at, piece), 0);
  whole.end();
  return std::to_string(static_cast<int>(whole.kind())) + "/" + whole.status().text + "/" +
         std::to_string(whole.stream().frameBytes) + "/" + std::to_string(whole.table().size());
}

} // namespace

class TestCasterCheck : public QObject {
  Q_OBJECT

private slots:
  void roverRequests();
  void baseRequests_data();
  void baseRequests();
  void ggaField_data();
  void ggaField();
  void answers_data();
  void answers();
  void rover_data();
  void rover();
  void base_data();
  void base();
  void notCovered();
  void refusedAndUnknownHost();
  void cancelled();
  void block();
};

// Both rover request forms for one target. The 2.0 form has Host, Ntrip-GGA and Connection: close,
// and the 1.0 form has none of them. Then an empty user drops Authorization, and a non-GGA
// sentence drops both the GGA header and the in-band line.
void TestCasterCheck::roverRequests() {
  CheckTarget t = target(2101, CheckRole::Rover, "Mount1");
  t.sentence = kGga;
  QByteArray auth = "Authorization: Basic " + QByteArray("rover:s3cr:et").toBase64() + "\r\n";
  QCOMPARE(bytes(caster::roverRequest(t, 2)),
           "GET /Mount1 HTTP/1.1\r\nHost: 127.0.0.1:2101\r\nNtrip-Version: Ntrip/2.0\r\n"
           "User-Agent: NTRIP Rovanta/" ROVANTA_VERSION "\r\n" +
               auth + "Ntrip-GGA: " + kGga + "\r\nConnection: close\r\n\r\n");
  QCOMPARE(bytes(caster::roverRequest(t, 1)),
           "GET /Mount1 HTTP/1.0\r\nUser-Agent: NTRIP Rovanta/" ROVANTA_VERSION "\r\n" + auth + "\r\n");
  QCOMPARE(bytes(caster::ggaInBand(t)), QByteArray(kGga) + "\r\n");
  t.user.clear();
  t.sentence = "gxgga";
  QCOMPARE(bytes(caster::roverRequest(t, 2)),
           "GET /Mount1 HTTP/1.1\r\nHost: 127.0.0.1:2101\r\nNtrip-Version: Ntrip/2.0\r\n"
           "User-Agent: NTRIP Rovanta/" ROVANTA_VERSION "\r\nConnection: close\r\n\r\n");
  QVERIFY(caster::ggaInBand(t).empty());
  // Compares base64 with Qt's encoder on inputs of length 0 to 6, which covers each padding case.
  for (std::string sample : {"", "f", "fo", "foo", "foob", "fooba", "foobar"})
    QCOMPARE(bytes(caster::base64(sample)), bytes(sample).toBase64());
}

// One row per output mode. ntrip1 sends a SOURCE line with the password, http sends a chunked POST
// with Basic credentials, and rtsp and udp send no request.
void TestCasterCheck::baseRequests_data() {
  QTest::addColumn<QString>("mode");
  QTest::addColumn<QByteArray>("request");
  QTest::newRow("ntrip1") << "ntrip1"
                          << QByteArray("SOURCE s3cr:et /Mount1\r\nSource-Agent: NTRIP Rovanta/" ROVANTA_VERSION
                                        "\r\n\r\n");
  QTest::newRow("http") << "http"
                        << "POST /Mount1 HTTP/1.1\r\nHost: 127.0.0.1:2101\r\nNtrip-Version: Ntrip/2.0\r\n"
                           "User-Agent: NTRIP Rovanta/" ROVANTA_VERSION "\r\nAuthorization: Basic " +
                               QByteArray("rover:s3cr:et").toBase64() +
                               "\r\nContent-Type: gnss/data\r\nTransfer-Encoding: chunked\r\n\r\n";
  QTest::newRow("rtsp") << "rtsp" << QByteArray();
  QTest::newRow("udp") << "udp" << QByteArray();
}

void TestCasterCheck::baseRequests() {
  QFETCH(QString, mode);
  QFETCH(QByteArray, request);
  CheckTarget t = target(2101, CheckRole::Base, "Mount1");
  t.outputMode = mode.toStdString();
  QCOMPARE(bytes(caster::baseRequest(t)), request);
  // Line ends pasted into a field do not make headers of their own.
  t.mountpoint = "Mount\r\n1";
  // Only the ntrip1 request carries the password itself, so only that mode also gets a password
  // with a line end pasted in.
  if (mode == "ntrip1")
    t.password = "s3cr:et\r\n";
  QCOMPARE(bytes(caster::baseRequest(t)), request);
}

// Leading blanks and a trailing line end are trimmed. A field that does not start as a GGA
// sentence, or that holds a line end inside, gives an empty sentence.
void TestCasterCheck::ggaField_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("sentence");
  QTest::newRow("GP") << QString(kGga) << QString(kGga);
  QTest::newRow("GN, blanks and line end") << "  $GNGGA,1,2*00\r\n"
                                           << "$GNGGA,1,2*00";
  QTest::newRow("the settings default") << "gxgga"
                                        << "";
  QTest::newRow("RMC") << "$GPRMC,1,2"
                       << "";
  QTest::newRow("a line end inside") << "$GPGGA,1\r\nX-Evil: 1"
                                     << "";
}

void TestCasterCheck::ggaField() {
  QFETCH(QString, field);
  QFETCH(QString, sentence);
  QCOMPARE(QString::fromStdString(caster::ggaSentence(field.toStdString())), sentence);
}

// Each row holds a whole answer plus the kind and status the reader must report. answers() then
// also feeds the same answer in small pieces.
void TestCasterCheck::answers_data() {
  QTest::addColumn<std::string>("answer");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("status");
  std::string frames = recorded().toStdString();
  QTest::newRow("ICY and a lone line end")
      << "ICY 200 OK\r\n\r\n" + frames << int(CasterAnswer::Kind::Stream) << "ICY 200 OK";
  QTest::newRow("ICY with headers") << "ICY 200 OK\r\nServer: Caster\r\n\r\n" + frames
                                    << int(CasterAnswer::Kind::Stream) << "ICY 200 OK";
  QTest::newRow("ICY, the stream at once")
      << "ICY 200 OK\r\n" + frames << int(CasterAnswer::Kind::Stream) << "ICY 200 OK";
  std::string chunked;
  // Chunked encoding of the recording in 100-byte pieces with hex sizes. The last piece may be
  // shorter.
  for (std::size_t at = 0; at < frames.size(); at += 100) {
    std::string piece = frames.substr(at, 100);
    char size[8];
    std::snprintf(size, sizeof size, "%zx", piece.size());
    chunked += std::string(size) + "\r\n" + piece + "\r\n";
  }
  QTest::newRow("2.0 chunked") << "HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                      chunked
                               << int(CasterAnswer::Kind::Stream) << "200 OK";
  // Starts at the first 0xD3 byte, so the answer is bare frames without a status line. It must
  // still read as a Stream with an empty status.
  QTest::newRow("no status line") << frames.substr(frames.find('\xd3')) << int(CasterAnswer::Kind::Stream) << "";
  QTest::newRow("table") << std::string("SOURCETABLE 200 OK\r\n\r\nSTR;M;x\r\nENDSOURCETABLE\r\n")
                         << int(CasterAnswer::Kind::Table) << "SOURCETABLE 200 OK";
  QTest::newRow("401") << std::string("HTTP/1.0 401 Unauthorized\r\n\r\n") << int(CasterAnswer::Kind::Status)
                       << "401 Unauthorized";
  QTest::newRow("web page") << std::string("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html>")
                            << int(CasterAnswer::Kind::Html) << "200 OK";
  QTest::newRow("base OK without line end") << std::string("OK") << int(CasterAnswer::Kind::Line) << "OK";
  QTest::newRow("bad password") << std::string("ERROR - Bad Password\r\n") << int(CasterAnswer::Kind::Line)
                                << "ERROR - Bad Password";
  // 70000 bytes with no line end pass the 64 KiB header limit that the endless-headers rover
  // verdict names.
  QTest::newRow("endless headers") << "HTTP/1.1 200 OK\r\n" + std::string(70000, 'h')
                                   << int(CasterAnswer::Kind::TooLong) << "200 OK";
  // When end() comes in the middle of the headers, the kind is CutShort and the status line
  // already read is kept.
  QTest::newRow("cut in the headers") << std::string("HTTP/1.1 200 OK\r\nContent-") << int(CasterAnswer::Kind::CutShort)
                                      << "200 OK";
  QTest::newRow("nothing") << std::string() << int(CasterAnswer::Kind::NoAnswer) << "";
}

void TestCasterCheck::answers() {
  QFETCH(std::string, answer);
  QFETCH(int, kind);
  QFETCH(QString, status);
  CasterAnswer whole;
  whole.feed(answer, 0);
  whole.end();
  QCOMPARE(int(whole.kind()), kind);
  QCOMPARE(QString::fromStdString(whole.status().text), status);
  if (kind == int(CasterAnswer::Kind::Stream))
    QCOMPARE(whole.stream().messages.size(), 7u);
  // A piece longer than the answer makes one whole feed, which is the reference for every split
  // below.
  std::string expected = fed(answer, answer.size() + 1);
  for (std::size_t piece : {1, 2, 5, 13, 100})
    QCOMPARE(fed(answer, piece), expected);
}

// Columns: caster style, requested mountpoint, GGA field, text the verdict contains, text found
// anywhere in the findings, and the first line of the last request the caster received. That last
// request shows which fallback the check took.
void TestCasterCheck::rover_data() {
  QTest::addColumn<Style>("style");
  QTest::addColumn<QString>("mountpoint");
  QTest::addColumn<QString>("sentence");
  QTest::addColumn<QString>("verdict");
  QTest::addColumn<QString>("detail");
  QTest::addColumn<QString>("lastRequest");
  // The rate comes from when the messages came, which the test caster's timer sets only roughly.
  QString ok = "Corrections OK: RTCM 3.x, GPS GLONASS Galileo BeiDou (MSM7), station 0 at 3.8 km, ";
  QTest::newRow("2.0 chunked") << Style::Version2Chunked << "Mount1" << kGga << ok
                               << "Answer to the NTRIP 2.0 request: HTTP 200 OK, chunked, gnss/data."
                               << "GET /Mount1 HTTP/1.1";
  // The Icy style answers the 2.0 request with ICY, and the last request is then a 1.0 one, as the
  // row's name has it.
  QTest::newRow("ICY to 2.0: again as 1.0")
      << Style::Icy << "Mount1" << kGga << ok << "Answer to the NTRIP 1.0 request: ICY 200 OK."
      << "GET /Mount1 HTTP/1.0";
  QTest::newRow("closed on 2.0") << Style::IcyForVersion1 << "Mount1" << kGga << ok << "1230 GLONASS code-phase biases"
                                 << "GET /Mount1 HTTP/1.0";
  QTest::newRow("400 on 2.0") << Style::BadRequestOn2 << "Mount1"
                              << "" << ok
                              << "Station 0: 32.06583254° N, 34.77381904° E, 72.134 m ellipsoidal height (WGS84)."
                              << "GET /Mount1 HTTP/1.0";
  QTest::newRow("401") << Style::Unauthorized << "Mount1"
                       << ""
                       << "The caster refused user ID or password for Mount1 (401 Unauthorized)."
                       << "Answer to the NTRIP 2.0 request: HTTP 401 Unauthorized."
                       << "GET /Mount1 HTTP/1.1";
  QTest::newRow("403") << Style::Forbidden << "Mount1"
                       << ""
                       << "The caster refused user ID or password for Mount1 (403 Forbidden)."
                       << "Answer to the NTRIP 2.0 request: HTTP 403 Forbidden."
                       << "GET /Mount1 HTTP/1.1";
  // NotFound answers 404 for the mountpoint and sends the table for "GET /". So the last request
  // is the table request, and the suggestion comes from the table's Mount1 entry.
  QTest::newRow("404, other letter case")
      << Style::NotFound << "mount1"
      << ""
      << "The caster has no mountpoint mount1; did you mean Mount1? Mountpoint names are case-sensitive."
      << "Answer to the NTRIP 2.0 request: HTTP 404 Not Found, text/html."
      << "GET / HTTP/1.0";
  QTest::newRow("table for an unknown one")
      << Style::TableForUnknown << "Mount2"
      << ""
      << "The caster has no mountpoint Mount2. The closest names in its table: Mount1."
      << "Answer to the NTRIP 2.0 request: SOURCETABLE 200 OK, text/plain."
      << "GET /Mount2 HTTP/1.1";
  // With the default "gxgga" field no GGA is sent, so nothing comes within the 1 s stream wait.
  // The last request then fetches the table, whose NMEA field gives the reason.
  QTest::newRow("silent without a GGA")
      << Style::SilentUntilGga << "Mount1"
      << "gxgga"
      << "Connected, but nothing came in 1 s: this mountpoint may need the rover's position. Fill in 'NMEA to "
         "Caster' with a GGA sentence."
      << "The source table says so: its NMEA field for Mount1 is 1, the caster wants the rover's position."
      << "GET / HTTP/1.0";
  // A valid GGA, sent in band after the 1.0 request, starts the stream.
  QTest::newRow("silent until the GGA in band")
      << Style::SilentUntilGga << "Mount1" << kGga << ok << "Answer to the NTRIP 1.0 request: ICY 200 OK."
      << "GET /Mount1 HTTP/1.0";
  QTest::newRow("drip") << Style::Drip << "Mount1"
                        << ""
                        << "Corrections OK: RTCM 3.x, GPS BeiDou (MSM7), station 2003"
                        << "Station 2003: 32.06583254° N, 34.77381904° E, 72.134 m ellipsoidal height (WGS84), "
                           "antenna height 1.5000 m."
                        << "GET /Mount1 HTTP/1.0";
  // The verdict is matched only up to the port, because the port changes from run to run.
  QTest::newRow("reset mid-frame") << Style::ResetMidFrame << "Mount1"
                                   << ""
                                   << "The stream from 127.0.0.1:"
                                   << "The last frame was cut off when the stream ended."
                                   << "GET /Mount1 HTTP/1.0";
  QTest::newRow("CRC errors") << Style::CrcErrors << "Mount1"
                              << "" << ok << "frames failed their CRC check and were not used."
                              << "GET /Mount1 HTTP/1.0";
  QTest::newRow("web page") << Style::WebPage << "Mount1"
                            << ""
                            << "answered with a web page, not an NTRIP stream: check the address and port."
                            << "Answer to the NTRIP 2.0 request: HTTP 200 OK, text/html."
                            << "GET /Mount1 HTTP/1.1";
  QTest::newRow("garbage") << Style::Garbage << "Mount1"
                           << ""
                           << "The caster answered \"Welcome to the server. Commands: LIST, QUIT\", not an NTRIP "
                              "stream."
                           << ""
                           << "GET /Mount1 HTTP/1.1";
  QTest::newRow("endless headers") << Style::EndlessHeaders << "Mount1"
                                   << ""
                                   << "The caster's answer has no end of its headers within 64 KiB: it is no NTRIP "
                                      "caster."
                                   << ""
                                   << "GET /Mount1 HTTP/1.1";
  QTest::newRow("SSR only") << Style::SsrOnly << "Mount1"
                            << ""
                            << "The stream carries no observations (only 1057–1068, 1240–1263 orbit and clock "
                               "corrections): it is not for RTK."
                            << "1243 Galileo SSR orbit and clock correction"
                            << "GET /Mount1 HTTP/1.0";
  QTest::newRow("RTCM 2") << Style::Rtcm2 << "Mount1"
                          << ""
                          << "The stream carries RTCM 2, not RTCM 3: a receiver that wants RTCM 3 cannot use it."
                          << "RTCM 3 0 %, RTCM 2 100 %."
                          << "GET /Mount1 HTTP/1.0";
  // The caster never answers, so the check ends on its answer timeout after the single 2.0
  // request.
  QTest::newRow("stalls") << Style::Stalls << "Mount1"
                          << ""
                          << "No answer from 127.0.0.1:"
                          << ""
                          << "GET /Mount1 HTTP/1.1";
}

// Runs a rover check against a caster that has Mount1, with the rover placed so that "station 0 at
// 3.8 km" appears. Then it checks each place kPassword must not appear.
void TestCasterCheck::rover() {
  QFETCH(Style, style);
  QFETCH(QString, mountpoint);
  QFETCH(QString, sentence);
  QFETCH(QString, verdict);
  QFETCH(QString, detail);
  QFETCH(QString, lastRequest);
  StreamCaster caster(style, streamFor(style), "Mount1");
  CheckTarget t = target(caster.port(), CheckRole::Rover, mountpoint);
  t.sentence = sentence.toStdString();
  t.rover = CheckTarget::Position{32.1, 34.7743833};
  QStringList findings = runCheck(t);

  QVERIFY2(findings.first().contains(verdict), qPrintable(findings.join('\n')));
  if (verdict.startsWith("Corrections OK"))
    QVERIFY2(findings.first().endsWith(" message/s per system."), qPrintable(findings.first()));
  if (!detail.isEmpty())
    QVERIFY2(findings.join('\n').contains(detail), qPrintable(findings.join('\n')));
  QVERIFY(!caster.received.isEmpty());
  // The match includes the line end, so "GET /" cannot match the start of a longer path.
  QVERIFY2(caster.received.last().startsWith(lastRequest.toLatin1() + "\r\n"), caster.received.last().constData());
  // The password goes only into the Authorization header, and never into the findings.
  QByteArray auth = "Authorization: Basic " + QByteArray("rover:s3cr:et").toBase64() + "\r\n";
  // Every request except the bare table request carries the same Authorization line. Once that
  // line is removed, neither kPassword, nor its Base64 form, nor the header name may remain.
  for (QByteArray sent : caster.received) {
    QVERIFY(sent.contains(auth) || sent.startsWith("GET / "));
    sent.replace(auth, "");
    QVERIFY(!sent.contains(kPassword));
    QVERIFY(!sent.contains(QByteArray(kPassword).toBase64()));
    QVERIFY(!sent.contains("Authorization"));
  }
  QString all = findings.join('\n');
  QVERIFY(!all.contains(kPassword));
  QVERIFY(!all.contains("Authorization"));
}

void TestCasterCheck::base_data() {
  QTest::addColumn<Style>("style");
  QTest::addColumn<QString>("mode");
  QTest::addColumn<QString>("verdict");
  QTest::newRow("ntrip1 ICY") << Style::BaseAccepted << "ntrip1"
                              << "The caster accepted the base for Mount1 (\"ICY 200 OK\").";
  QTest::newRow("ntrip1 OK") << Style::BaseOk << "ntrip1"
                             << "The caster accepted the base for Mount1 (\"OK\").";
  QTest::newRow("http 200") << Style::BaseAccepted << "http"
                            << "The caster accepted the base for Mount1 (\"HTTP 200 OK\").";
  QTest::newRow("ntrip1 bad password") << Style::BaseBadPassword << "ntrip1"
                                       << "The caster refused the password for Mount1 (\"ERROR - Bad Password\").";
  QTest::newRow("http 401") << Style::BaseBadPassword << "http"
                            << "The caster refused the password for Mount1 (\"HTTP 401 Unauthorized\").";
  QTest::newRow("ntrip1 taken") << Style::BaseTaken << "ntrip1"
                                << "The mountpoint Mount1 is taken or invalid (\"ERROR - Mount Point Taken or "
                                   "Invalid\").";
  QTest::newRow("http 409") << Style::BaseTaken << "http"
                            << "The mountpoint Mount1 is taken or invalid (\"HTTP 409 Conflict\").";
  QTest::newRow("anything else") << Style::BaseTooMany << "ntrip1"
                                 << "The caster answered \"ERROR - Too many sources\" for Mount1.";
  QTest::newRow("stalls") << Style::Stalls << "http"
                          << "No answer from 127.0.0.1:";
}

// Each base row must produce exactly one connection, with no fallback request, whatever the caster
// answers.
void TestCasterCheck::base() {
  QFETCH(Style, style);
  QFETCH(QString, mode);
  QFETCH(QString, verdict);
  StreamCaster caster(style, {}, "Mount1");
  CheckTarget t = target(caster.port(), CheckRole::Base, "Mount1");
  t.outputMode = mode.toStdString();
  QStringList findings = runCheck(t);
  QVERIFY2(findings.first().startsWith(verdict), qPrintable(findings.join('\n')));
  QCOMPARE(caster.received.size(), 1);
  QByteArray sent = caster.received.first();
  // The check sends no data: the request and nothing after it.
  QVERIFY(sent.endsWith("\r\n\r\n"));
  // ntrip1 must put kPassword once, on the SOURCE line. http sends it only inside the Base64
  // credentials, so the plain text never appears.
  if (mode == "ntrip1") {
    QVERIFY(sent.startsWith(QByteArray("SOURCE ") + kPassword + " /Mount1\r\n"));
    QCOMPARE(sent.count(kPassword), 1);
  } else {
    QVERIFY(sent.startsWith("POST /Mount1 HTTP/1.1\r\n"));
    QVERIFY(!sent.contains(kPassword));
  }
  QVERIFY(!findings.join('\n').contains(kPassword));
}

// rtsp is turned down before any connection is made, so nothing needs to listen on port 2101.
void TestCasterCheck::notCovered() {
  CheckTarget t = target(2101, CheckRole::Base, "Mount1");
  t.outputMode = "rtsp";
  QCOMPARE(runCheck(t), QStringList{"The check covers only the NTRIP modes (\"ntrip1\" and \"http\"), not \"rtsp\"."});
}

void TestCasterCheck::refusedAndUnknownHost() {
  // The server takes a free port and closes at the end of the scope, so a later connect to that
  // port is refused.
  quint16 closed = 0;
  {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    closed = server.serverPort();
  }
  CheckTarget t = target(closed, CheckRole::Rover, "Mount1");
  QCOMPARE(runCheck(t).first(),
           QStringLiteral("127.0.0.1:%1 refused the connection: no caster listens on that port.").arg(closed));
  // The .invalid top-level domain is reserved and does not resolve. Either the lookup-failure
  // wording or the no-answer wording is accepted.
  t.address = "no-such-caster.invalid";
  QStringList findings = runCheck(t);
  QVERIFY2(findings.first().startsWith("The caster address no-such-caster.invalid cannot be found "
                                       "(no-such-caster.invalid:") ||
               findings.first().startsWith("No answer from no-such-caster.invalid:"),
           qPrintable(findings.first()));
}

// Cancels while the caster stalls after the request, then waits past the 1 s answer timeout to
// show that no finished signal follows the cancel.
void TestCasterCheck::cancelled() {
  StreamCaster caster(Style::Stalls, {}, "Mount1");
  caster::CasterCheck check(target(caster.port(), CheckRole::Rover, "Mount1"), quick());
  QSignalSpy finished(&check, &caster::CasterCheck::finished);
  check.start();
  QTRY_COMPARE(caster.received.size(), 1);
  QVERIFY(check.running());
  check.cancel();
  QVERIFY(!check.running());
  QTest::qWait(1500);
  QCOMPARE(finished.size(), 0);
}

// The block is a header line with address, port, mountpoint and role, then each finding indented
// by two spaces. Every line ends in a newline.
void TestCasterCheck::block() {
  CheckTarget t = target(2101, CheckRole::Rover, "Mount1");
  QCOMPARE(QString::fromStdString(caster::findingsBlock(t, {"Verdict.", "Detail."})),
           "Caster check: 127.0.0.1:2101/Mount1 (rover)\n  Verdict.\n  Detail.\n");
}

QTEST_GUILESS_MAIN(TestCasterCheck)
#include "tst_caster_check.moc"
