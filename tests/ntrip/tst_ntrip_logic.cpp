// The NTRIP set-up's plain functions: caster path, history moves, start-script text, browser
// command line and reply bound.
#include "core/settings/caster_path.h"
#include "core/settings/history.h"
#include "ntrip/browser_reply.h"
#include "ntrip/start_script.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using settings::CasterPathParts;
using settings::History;

Q_DECLARE_METATYPE(settings::CasterPathParts)
Q_DECLARE_METATYPE(settings::History)
Q_DECLARE_METATYPE(std::optional<int>)

namespace QTest {
// QCOMPARE prints both sides through this on failure, and QTest frees the qstrdup'd buffer; each
// field sits in its own brackets, so an empty field shows as "[]" rather than vanishing.
template <> char *toString(settings::CasterPathParts const &p) {
  return qstrdup(QStringLiteral("user[%1] password[%2] address[%3] port[%4] mountpoint[%5] sentence[%6]")
                     .arg(QString::fromStdString(p.user), QString::fromStdString(p.password),
                          QString::fromStdString(p.address), QString::fromStdString(p.port),
                          QString::fromStdString(p.mountpoint), QString::fromStdString(p.sentence))
                     .toUtf8());
}
// Entries are joined by '|' inside brackets, so an empty slot shows as two bars in a row and gaps
// stay visible when two histories differ.
template <> char *toString(settings::History const &h) {
  QStringList entries;
  for (std::string const &e : h)
    entries << QString::fromStdString(e);
  return qstrdup(("[" + entries.join(QLatin1Char('|')) + "]").toUtf8());
}
} // namespace QTest

namespace {

// Fills slots 0, 1, 2… in the order given; every slot past the list keeps the value a default
// History holds, so history({"h"}) and History{} differ only in slot 0.
settings::History history(std::initializer_list<char const *> entries) {
  settings::History h;
  std::size_t i = 0;
  for (char const *e : entries)
    h[i++] = e;
  return h;
}

// Splits on line feeds only: a text ending in '\n' yields one empty piece at the end, and a CR
// would stay inside its line rather than split it.
QStringList lines(std::string const &text) { return QString::fromStdString(text).split(QLatin1Char('\n')); }

} // namespace

class TestNtripLogic : public QObject {
  Q_OBJECT

private slots:
  // Each _data slot builds the table that the slot of the same name without the suffix then runs
  // once per row.
  void splitCasterPath_data();
  void splitCasterPath();
  void composeAndSplitBack_data();
  void composeAndSplitBack();
  void defaultCasterPath();
  void pushHistory_data();
  void pushHistory();
  void shownEntriesSkipGaps();
  void roverScript_data();
  void roverScript();
  void baseScript();
  void scriptValuesSurviveTheDeviceShell_data();
  void scriptValuesSurviveTheDeviceShell();
  void scriptInteger_data();
  void scriptInteger();
  void deploymentCommands();
  void browserCommandLine_data();
  void browserCommandLine();
  void boundedReply_data();
  void boundedReply();
};

// The rows pin the layout user:password@address:port/mountpoint:sentence: the user ends at the
// first colon, the credentials end at the last '@', the address ends at the first colon after
// them, the port runs to the next slash, and the mountpoint ends at the first colon after that
// slash.
void TestNtripLogic::splitCasterPath_data() {
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<settings::CasterPathParts>("parts");
  QTest::newRow("all six parts") << QByteArray("u:p@h:2101/M:S")
                                 << settings::CasterPathParts{"u", "p", "h", "2101", "M", "S"};
  QTest::newRow("no credentials, no sentence")
      << QByteArray("h:2101/M") << settings::CasterPathParts{"", "", "h", "2101", "M", ""};
  QTest::newRow("address alone") << QByteArray("h") << settings::CasterPathParts{"", "", "h", "", "", ""};
  // An empty path splits into six empty fields, the same result as the separators alone further
  // down.
  QTest::newRow("empty") << QByteArray("") << settings::CasterPathParts{};
  QTest::newRow("at sign in the password")
      << QByteArray("u:p@x@h:1/M") << settings::CasterPathParts{"u", "p@x", "h", "1", "M", ""};
  QTest::newRow("colon in the password") << QByteArray("u:a:b@h:1")
                                         << settings::CasterPathParts{"u", "a:b", "h", "1", "", ""};
  // Credentials with no colon are all user, leaving the password empty.
  QTest::newRow("user without password") << QByteArray("u@h:1") << settings::CasterPathParts{"u", "", "h", "1", "", ""};
  QTest::newRow("colons in the sentence")
      << QByteArray("h/M:a:b") << settings::CasterPathParts{"", "", "h", "", "M", "a:b"};
  // The slash inside the password does not end the port, because the search for the slash starts
  // only after the '@'.
  QTest::newRow("slash in the password") << QByteArray("u:p/q@h:1/M:S")
                                         << settings::CasterPathParts{"u", "p/q", "h", "1", "M", "S"};
  QTest::newRow("five separators only") << QByteArray(":@:/:") << settings::CasterPathParts{};
  // The sentence keeps its own commas, '$' and '*' untouched, since everything after the
  // mountpoint's colon is taken whole.
  QTest::newRow("gga sentence") << QByteArray(":@10.0.0.1:2101/RTCM3:$GPGGA,1,2*76")
                                << settings::CasterPathParts{"", "", "10.0.0.1", "2101", "RTCM3", "$GPGGA,1,2*76"};
  // A malformed browser reply is split all the same: the address ends at its first colon.
  QTest::newRow("address holding a colon")
      << QByteArray("h:1:2/M") << settings::CasterPathParts{"", "", "h", "1:2", "M", ""};
  // A 3000-byte address comes back whole: the split puts no length limit on any field.
  QTest::newRow("longer than 2047 bytes") << QByteArray("u:p@" + QByteArray(3000, 'h') + ":1/M")
                                          << settings::CasterPathParts{"u", "p", std::string(3000, 'h'), "1", "M", ""};
}

void TestNtripLogic::splitCasterPath() {
  QFETCH(QByteArray, path);
  QFETCH(settings::CasterPathParts, parts);
  // Compares with the parts type's own ==, and on failure prints both sides through the toString
  // above.
  QCOMPARE(settings::SplitCasterPath(path.toStdString()), parts);
}

// Composing always writes all five separators, even around empty fields, so empty parts give
// ":@:/:" and that text splits back to empty parts.
void TestNtripLogic::composeAndSplitBack_data() {
  QTest::addColumn<settings::CasterPathParts>("parts");
  QTest::addColumn<QByteArray>("path");
  QTest::newRow("all empty") << settings::CasterPathParts{} << QByteArray(":@:/:");
  QTest::newRow("all six") << settings::CasterPathParts{"u", "p", "h", "2101", "M", "S"}
                           << QByteArray("u:p@h:2101/M:S");
  // A password holding '/', ':' and '@' survives the round trip because the split takes the last
  // '@' as the end of the credentials; the sentence's ':' and ',' survive because the sentence is
  // the whole remainder.
  QTest::newRow("password with separators")
      << settings::CasterPathParts{"u", "p/:@x", "h", "2101", "M", "S,1:2"} << QByteArray("u:p/:@x@h:2101/M:S,1:2");
}

void TestNtripLogic::composeAndSplitBack() {
  QFETCH(settings::CasterPathParts, parts);
  QFETCH(QByteArray, path);
  // Each row is checked both ways: parts to text, then the same text back to the same parts.
  QCOMPARE(QByteArray::fromStdString(settings::ComposeCasterPath(parts)), path);
  QCOMPARE(settings::SplitCasterPath(path.toStdString()), parts);
}

void TestNtripLogic::defaultCasterPath() {
  // Only the shape of the default's address and mountpoint is pinned, while its port and sentence
  // are pinned exactly.
  settings::CasterPathParts parts = settings::SplitCasterPath(settings::defaultCasterPath());
  QCOMPARE(parts.user, std::string());
  QCOMPARE(parts.password, std::string());
  // Compiled once for the whole run; it checks four dot-separated groups of one to three digits,
  // not that each group is at most 255.
  static QRegularExpression const ipv4(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
  QVERIFY(ipv4.match(QString::fromStdString(parts.address)).hasMatch());
  QCOMPARE(parts.port, std::string("2101"));
  QVERIFY(!parts.mountpoint.empty());
  QCOMPARE(parts.sentence,
           std::string("$GPGGA,085924.000,2503.713568,N,12138.745829,E,1,30,0.0,135.712,M,0.000,M,377982.0,*76"));
}

// Pushing puts the text in slot 0, removes every entry equal to it byte for byte, and keeps the
// rest in order; with ten entries, "new" pushes "h9" out, so the history holds exactly ten slots.
void TestNtripLogic::pushHistory_data() {
  QTest::addColumn<settings::History>("before");
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<settings::History>("after");
  settings::History full = history({"h0", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9"});
  QTest::newRow("new text, full history")
      << full << QByteArray("new") << history({"new", "h0", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8"});
  // "h4" leaves its slot, "h0" to "h3" move down one, "h5" to "h9" keep their places, and nothing
  // is lost.
  QTest::newRow("entry 4 moves to the front")
      << full << QByteArray("h4") << history({"h4", "h0", "h1", "h2", "h3", "h5", "h6", "h7", "h8", "h9"});
  QTest::newRow("entry 0 again") << full << QByteArray("h0") << full;
  // Matching is exact: case and leading blanks make a different entry, so both are kept.
  QTest::newRow("case counts") << history({"Host"}) << QByteArray("host") << history({"host", "Host"});
  QTest::newRow("blanks count") << history({"h"}) << QByteArray(" h") << history({" h", "h"});
  // An empty text is stored at the front like any other; with no gap in a full history, the last
  // entry falls off.
  QTest::newRow("empty text, full history")
      << full << QByteArray("") << history({"", "h0", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8"});
  QTest::newRow("empty history") << settings::History{} << QByteArray("h") << history({"h"});
  // An empty text closes the free places first, so no entry is lost while there is room.
  QTest::newRow("empty text, history with a gap")
      << history({"a", "", "b", "c", "d", "e", "f", "g", "h", "i"}) << QByteArray("")
      << history({"", "a", "b", "c", "d", "e", "f", "g", "h", "i"});
  // Both copies of "x" go before "x" is put in front, so "b" moves up a slot and the history
  // shrinks to three entries.
  QTest::newRow("two copies in a row, hand-edited")
      << history({"a", "x", "x", "b"}) << QByteArray("x") << history({"x", "a", "b"});
}

void TestNtripLogic::pushHistory() {
  QFETCH(settings::History, before);
  QFETCH(QByteArray, text);
  QFETCH(settings::History, after);
  // pushHistoryEntry changes the history in place; the compare is against the whole array, empty
  // slots included.
  settings::pushHistoryEntry(before, text.toStdString());
  QCOMPARE(before, after);
}

void TestNtripLogic::shownEntriesSkipGaps() {
  // Empty slots are dropped wherever they stand, and the others keep their order.
  QCOMPARE(settings::shownEntries(history({"", "a", "", "", "b", "", "", "", "", "c"})),
           (std::vector<std::string>{"a", "b", "c"}));
}

void TestNtripLogic::roverScript_data() {
  QTest::addColumn<QByteArray>("sentence");
  QTest::addColumn<QStringList>("expected");
  // Each variable holds its flag and value as one single-quoted word; the password's quote becomes
  // '\'' (close the quote, escaped quote, open again), as "it's" shows.
  QStringList head = {"#!/bin/sh",
                      "",
                      "#$Id: startntripclient.sh, v 1.22.1 2021-04-06",
                      "#Purpose: Start ntripclient",
                      "",
                      "Host='-s caster.example'",
                      "Port='-r 2101'",
                      "Mount='-m RTCM3'",
                      "User='-u rover'",
                      "Password='-p it'\\''s'",
                      "Fixrate='-X 1'",
                      "Device='-D /dev/ttyHSL1'",
                      "Baudrate='-B 115200'"};
  QStringList withSentence = head;
  // With a sentence, an NMEA variable is added and $NMEA ends the client's command line.
  withSentence << "NMEA='-n $GPGGA,1*76'"
               << ""
               << "while true;"
               << "do /vendor/app/ntripclient/ntripclient $Host $Port $Mount $User $Password $Device $Baudrate -M 4 "
                  "$Fixrate $NMEA;"
               << "sleep 20;"
               << "done"
               << "";
  // Without a sentence, both the NMEA variable and $NMEA are absent, one line fewer.
  QStringList without = head;
  without << ""
          << "while true;"
          << "do /vendor/app/ntripclient/ntripclient $Host $Port $Mount $User $Password $Device $Baudrate -M 4 "
             "$Fixrate;"
          << "sleep 20;"
          << "done"
          << "";
  // The row names count lines of text: the split lists hold one more piece, the empty one after
  // the last line feed.
  QTest::newRow("with sentence, 19 lines") << QByteArray("$GPGGA,1*76") << withSentence;
  QTest::newRow("without sentence, 18 lines") << QByteArray() << without;
}

void TestNtripLogic::roverScript() {
  QFETCH(QByteArray, sentence);
  QFETCH(QStringList, expected);
  // The fields in order: address, port, mountpoint, user, password, sentence, then 1, written as
  // "-X 1", and 20, the pause in "sleep 20".
  std::string text =
      ntrip::roverStartScript({"caster.example", "2101", "RTCM3", "rover", "it's", sentence.toStdString(), 1, 20});
  // Every line ends with a line feed, so the split leaves one empty piece after the last.
  QCOMPARE(lines(text), expected);
  // Lines end in a bare line feed; a CR would end up inside each line when the device's shell
  // reads the script.
  QVERIFY(text.find('\r') == std::string::npos);
}

void TestNtripLogic::baseScript() {
  // The second number, 0, opens the Locate list before the three coordinates, 4 appears as "-O 4",
  // and 60 becomes the pause in "sleep 60".
  std::string text = ntrip::baseStartScript(
      {"caster.example", "2101", "BASE", "base", "secret", 4, 0, "-2994428.5", "4951309.2", "2674496.7", 60});
  QCOMPARE(lines(text),
           (QStringList{"#!/bin/sh", "", "#$Id: startntripserver.sh, v 1.22 2021-03-25", "#Purpose: Start ntripserver",
                        "", "Host='-a caster.example'", "Port='-p 2101'", "Mount='-m BASE'", "User='-n base'",
                        "Password='-c secret'", "Device='-i /dev/ttyHSL1'", "Baudrate='-b 115200'",
                        "Locate='-G 0,-2994428.5,4951309.2,2674496.7'", "", "while true;",
                        "do /vendor/app/ntripserver/ntripserver -M 1 $Device $Baudrate -O 4 $Host $Port "
                        "$Mount $User $Password $Locate;",
                        "sleep 60;", "done", ""}));
}

// Each value is put into every text field of both scripts, and the device's shell must hand it
// back byte for byte.
void TestNtripLogic::scriptValuesSurviveTheDeviceShell_data() {
  QTest::addColumn<QByteArray>("value");
  QTest::newRow("plain") << QByteArray("secret");
  QTest::newRow("single quote") << QByteArray("it's");
  QTest::newRow("quotes only") << QByteArray("''");
  QTest::newRow("quote at both ends") << QByteArray("'x'");
  QTest::newRow("double quotes") << QByteArray("say \"hi\"");
  // Dollar signs, backquotes, backslashes and globbing characters must come out as written, never
  // expanded or run.
  QTest::newRow("shell characters") << QByteArray("$HOME `id` $(id) \\n ; & | * ? ~ # !");
  QTest::newRow("blanks") << QByteArray("  two  blanks  ");
  QTest::newRow("empty") << QByteArray("");
  QTest::newRow("8-bit") << QByteArray("p\xC3\xA4ss\xE2\x82\xAC");
}

void TestNtripLogic::scriptValuesSurviveTheDeviceShell() {
  QFETCH(QByteArray, value);
#ifdef Q_OS_WIN
  // The script's text comes from the same function on every build and is run by the device's own
  // shell; a Windows program has no busybox to run it with, so the POSIX build checks it.
  QSKIP("The device's shell is checked on the POSIX build.");
#endif
  // Searches the PATH; an empty result fails the test instead of skipping it.
  QString busybox = QStandardPaths::findExecutable(QStringLiteral("busybox"));
  QVERIFY2(!busybox.isEmpty(), "busybox is installed by scripts/install-deps.sh");
  std::string v = value.toStdString();
  // One script's text, the variables to print from it, and what each must print, in the same
  // order.
  struct Script {
    std::string text;
    QList<QByteArray> variables;
    QList<QByteArray> expected;
  };
  QByteArray q = value;
  // The rover's sentence also gets the value; the base's second number, 1, leads its Locate list,
  // hence the expected "-G 1," before the three coordinates.
  Script const scripts[] = {
      {ntrip::roverStartScript({v, v, v, v, v, v, 1, 20}),
       {"Host", "Port", "Mount", "User", "Password", "NMEA"},
       // An empty sentence leaves the NMEA line out.
       {"-s " + q, "-r " + q, "-m " + q, "-u " + q, "-p " + q, q.isEmpty() ? QByteArray() : "-n " + q}},
      {ntrip::baseStartScript({v, v, v, v, v, 1, 1, v, v, v, 20}),
       {"Host", "Port", "Mount", "User", "Password", "Locate"},
       {"-a " + q, "-p " + q, "-m " + q, "-n " + q, "-c " + q, "-G 1," + q + "," + q + "," + q}},
  };
  for (Script const &script : scripts) {
    // The variable lines as written, then each variable printed between markers, quoted.
    QByteArray program;
    // Only the assignment lines, those holding "='", are kept, so the loop that would start the
    // client never runs.
    for (QByteArray const &line : QByteArray::fromStdString(script.text).split('\n'))
      if (line.contains("='"))
        program += line + '\n';
    for (QByteArray const &name : script.variables)
      program += "printf '<%s>\\n' \"$" + name + "\"\n";
    QProcess shell;
    shell.start(busybox, {QStringLiteral("sh"), QStringLiteral("-c"), QString::fromUtf8(program)});
    // Fails if the shell does not finish within waitForFinished's default wait.
    QVERIFY(shell.waitForFinished());
    // Any text on the error stream, such as a syntax error from a broken quote, fails the row.
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QList<QByteArray> got = shell.readAllStandardOutput().split('\n');
    // Drops the empty piece after the last line feed; an NMEA variable left out prints "<>", which
    // matches the empty expected value.
    got.removeLast();
    QList<QByteArray> expected;
    for (QByteArray const &e : script.expected)
      expected << "<" + e + ">";
    QCOMPARE(got, expected);
  }
}

// Accepted: an optional minus sign, decimal or hexadecimal after "0x" or "$", blanks around;
// rejected: anything left over, no digits, a second sign, a point, or a value past int, as
// 4294967296 (2 to the 32nd) is.
void TestNtripLogic::scriptInteger_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<std::optional<int>>("value");
  QTest::newRow("list item") << QByteArray("20") << std::optional<int>(20);
  QTest::newRow("typed, not in the list") << QByteArray("15") << std::optional<int>(15);
  QTest::newRow("negative") << QByteArray("-5") << std::optional<int>(-5);
  QTest::newRow("blanks around") << QByteArray(" 30 ") << std::optional<int>(30);
  QTest::newRow("hex 0x") << QByteArray("0x1E") << std::optional<int>(30);
  QTest::newRow("hex $") << QByteArray("$1e") << std::optional<int>(30);
  QTest::newRow("letters") << QByteArray("abc") << std::optional<int>();
  QTest::newRow("empty") << QByteArray("") << std::optional<int>();
  QTest::newRow("trailing letters") << QByteArray("5s") << std::optional<int>();
  QTest::newRow("bare 0x") << QByteArray("0x") << std::optional<int>();
  QTest::newRow("two signs") << QByteArray("--5") << std::optional<int>();
  QTest::newRow("beyond int") << QByteArray("4294967296") << std::optional<int>();
  QTest::newRow("decimal point") << QByteArray("1.5") << std::optional<int>();
}

void TestNtripLogic::scriptInteger() {
  QFETCH(QByteArray, text);
  QFETCH(std::optional<int>, value);
  QCOMPARE(ntrip::scriptInteger(text.toStdString()), value);
}

void TestNtripLogic::deploymentCommands() {
  // The tool path given is put in front of each command as it stands, and the four commands come
  // in this order: remount read-write, push the script, make it executable, reboot.
  QCOMPARE(ntrip::deploymentCommands("adbtool/adb"),
           (std::vector<std::string>{"adbtool/adb shell mount -o remount,rw /",
                                     "adbtool/adb push startntrip.sh /vendor/app/",
                                     "adbtool/adb shell chmod 755 /vendor/app/startntrip.sh", "adbtool/adb reboot"}));
}

// The command line is the browser's name and address:port, with the colon written even when both
// fields are empty.
void TestNtripLogic::browserCommandLine_data() {
  QTest::addColumn<QByteArray>("address");
  QTest::addColumn<QByteArray>("port");
  QTest::addColumn<QByteArray>("line");
  QTest::newRow("address and port") << QByteArray("h") << QByteArray("2101") << QByteArray("srctblbrows h:2101");
  QTest::newRow("empty fields") << QByteArray() << QByteArray() << QByteArray("srctblbrows :");
}

void TestNtripLogic::browserCommandLine() {
  QFETCH(QByteArray, address);
  QFETCH(QByteArray, port);
  QFETCH(QByteArray, line);
  QCOMPARE(QByteArray::fromStdString(ntrip::browserCommandLine(address.toStdString(), port.toStdString())), line);
}

// The reply ends at the first zero byte or at the stated length, whichever comes first, and holds
// at most 255 bytes.
void TestNtripLogic::boundedReply_data() {
  QTest::addColumn<QByteArray>("data");
  QTest::addColumn<int>("statedLength");
  QTest::addColumn<QByteArray>("reply");
  QByteArray path("u:p@h:2101/M:S");
  QByteArray terminated = path + '\0';
  QByteArray huge(1000, 'x');
  QTest::newRow("zero-terminated") << terminated << int(terminated.size()) << path;
  // Though 1000 bytes are stated, the zero after the 14 bytes of text ends the reply, so nothing
  // past the data is read.
  QTest::newRow("length counts the zero only") << terminated << 1000 << path;
  QTest::newRow("no zero within the length") << path << int(path.size()) << path;
  QTest::newRow("length shorter than the text") << path << 4 << QByteArray("u:p@");
  QTest::newRow("255 bytes") << huge.left(255) << 255 << huge.left(255);
  // 1000 bytes with no zero among them are cut to the first 255.
  QTest::newRow("1000 bytes stated and held") << huge << 1000 << huge.left(255);
  QTest::newRow("zero length") << path << 0 << QByteArray();
  // The explicit length keeps the zero inside the QByteArray, so the bytes after it are there to
  // be ignored.
  QTest::newRow("text after the zero") << QByteArray("h:1\0junk", 8) << 8 << QByteArray("h:1");
}

void TestNtripLogic::boundedReply() {
  QFETCH(QByteArray, data);
  QFETCH(int, statedLength);
  QFETCH(QByteArray, reply);
  QCOMPARE(QByteArray::fromStdString(ntrip::boundedReply(data.constData(), static_cast<std::size_t>(statedLength))),
           reply);
  // A null pointer gives an empty reply, whatever length is stated.
  QCOMPARE(ntrip::boundedReply(nullptr, 10), std::string());
}

// Runs without a GUI application object, since none of these functions needs one.
QTEST_GUILESS_MAIN(TestNtripLogic)
#include "tst_ntrip_logic.moc"
