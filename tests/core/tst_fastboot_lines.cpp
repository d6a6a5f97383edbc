// What fastboot prints, line by line and as it arrives in pieces.
#include "core/device/fastboot_lines.h"

#include <QTest>

// Lets QTest data columns hold a vector of expected events, so each row can carry its whole
// expected sequence.
Q_DECLARE_METATYPE(std::vector<device::FastbootEvent>)

namespace {

using Kind = device::FastbootEvent::Kind;
using Events = std::vector<device::FastbootEvent>;

// Builds an expected event in field order kind, partition, chunk, chunks, kilobytes, reason. The
// defaults (no partition, 0/0 chunks, -1 KB, no reason) are what lines without those parts are
// expected to produce.
device::FastbootEvent made(Kind kind, std::string partition = {}, int chunk = 0, int chunks = 0, long long kb = -1,
                           std::string reason = {}) {
  return {kind, std::move(partition), chunk, chunks, kb, std::move(reason)};
}

// Builds a failure event that carries only its kind and reason; every other field keeps the
// defaults from made().
device::FastbootEvent failed(Kind kind, std::string reason) { return made(kind, {}, 0, 0, -1, std::move(reason)); }

// Turns events into one string so that a failed QCOMPARE prints both sequences. For example,
// made(Kind::Sending, "boot", 0, 0, 24576) becomes "<kind number> boot 0/0 24576KB []", and events
// are joined by "; ".
QString describe(Events const &events) {
  QStringList parts;
  for (device::FastbootEvent const &e : events)
    parts << QStringLiteral("%1 %2 %3/%4 %5KB [%6]")
                 .arg(int(e.kind))
                 .arg(QString::fromStdString(e.partition))
                 .arg(e.chunk)
                 .arg(e.chunks)
                 .arg(e.kilobytes)
                 .arg(QString::fromStdString(e.reason));
  return parts.join(QStringLiteral("; "));
}

} // namespace

class TestFastbootLines : public QObject {
  Q_OBJECT

private slots:
  void lines_data();
  void lines();
  // Reuses the rows of lines_data(), so every case is checked both whole and split in two.
  void piecesGiveTheSameEvents_data() { lines_data(); }
  void piecesGiveTheSameEvents();
  void floodWithoutLineEndsStaysBounded();
};

void TestFastbootLines::lines_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<Events>("events");
  // One line can give two events: the Sending or Writing event with its partition and KB, then the
  // Okay verdict printed at the end of that same line.
  QTest::newRow("today's send and write")
      << QByteArray("Sending 'boot' (24576 KB)                 OKAY [  0.734s]\n"
                    "Writing 'boot'                            OKAY [  0.201s]\n"
                    "Finished. Total time: 1.003s\n")
      << Events{made(Kind::Sending, "boot", 0, 0, 24576), made(Kind::Okay), made(Kind::Writing, "boot"),
                made(Kind::Okay), made(Kind::Finished)};
  QTest::newRow("sparse chunks") << QByteArray("Sending sparse 'system' 2/7 (262140 KB)   OKAY [  8.1s]\r\n")
                                 << Events{made(Kind::Sending, "system", 2, 7, 262140), made(Kind::Okay)};
  // Older output puts the verdict on its own line. The reason is the text inside the outer
  // parentheses after FAILED.
  QTest::newRow("old wording, verdict on the next line")
      << QByteArray("sending 'boot' (4 KB)...\nOKAY [  0.012s]\nwriting 'boot'...\nFAILED (remote: 'partition table "
                    "doesn't exist')\n")
      << Events{made(Kind::Sending, "boot", 0, 0, 4), made(Kind::Okay), made(Kind::Writing, "boot"),
                failed(Kind::Failed, "remote: 'partition table doesn't exist'")};
  // Only the last closing parenthesis ends the reason, so the inner "(No such device)" stays in
  // it.
  QTest::newRow("failed on the same line, nested parentheses")
      << QByteArray("Writing 'boot'   FAILED (Write to device failed (No such device))\n")
      << Events{made(Kind::Writing, "boot"), failed(Kind::Failed, "Write to device failed (No such device)")};
  // A line that starts with "(bootloader)" gives no event, even though it contains Writing 'boot'.
  QTest::newRow("bootloader remarks and waiting")
      << QByteArray("(bootloader) Writing 'boot' is not what this says\n< waiting for any device >\n")
      << Events{made(Kind::Waiting)};
  QTest::newRow("fastboot gives up") << QByteArray("fastboot: error: Command write failed (No such device)\n")
                                     << Events{failed(Kind::Error, "Command write failed (No such device)")};
  // A partition name without its closing quote gives no event at all, not a Writing event with a
  // partial name.
  QTest::newRow("a name without its closing quote") << QByteArray("Writing 'boot\n") << Events{};
  QTest::newRow("other text") << QByteArray("List of devices attached\nRebooting\n") << Events{};
}

void TestFastbootLines::lines() {
  QFETCH(QByteArray, output);
  QFETCH(Events, events);
  device::FastbootLineReader reader;
  Events found = reader.take(output.toStdString());
  QCOMPARE(describe(found), describe(events));
}

// Split at every offset, the output gives the same events in the same order, each once.
void TestFastbootLines::piecesGiveTheSameEvents() {
  QFETCH(QByteArray, output);
  QFETCH(Events, events);
  // Each cut from 1 to size-1 leaves both pieces non-empty. A fresh reader for each cut keeps one
  // split from leaking state into the next.
  for (qsizetype at = 1; at < output.size(); ++at) {
    device::FastbootLineReader reader;
    Events found = reader.take(output.left(at).toStdString());
    for (device::FastbootEvent const &e : reader.take(output.mid(at).toStdString()))
      found.push_back(e);
    QCOMPARE(describe(found), describe(events));
  }
}

void TestFastbootLines::floodWithoutLineEndsStaysBounded() {
  device::FastbootLineReader reader;
  // Sixty-four takes of 1 MiB with no line end give no events. The leading "\n" of the next take
  // ends the flooded line, which also gives nothing, and the line after it still parses normally.
  std::string flood(1 << 20, 'y');
  for (int i = 0; i < 64; ++i)
    QVERIFY(reader.take(flood).empty());
  Events after = reader.take("\nWriting 'boot'   OKAY [ 0.1s]\n");
  QCOMPARE(describe(after), describe(Events{made(Kind::Writing, "boot"), made(Kind::Okay)}));
}

QTEST_GUILESS_MAIN(TestFastbootLines)
#include "tst_fastboot_lines.moc"
