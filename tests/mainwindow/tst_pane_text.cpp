// The pane's text without a window: display lines, offsets in bytes and in UTF-16 units over
// pages of storage, the text given back as appended, and matches found across pages.
#include "mainwindow/pane_text.h"
#include "mainwindow/text_search.h"
#include "system_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The variable that names the folder for temporary files: Windows reads TMP, POSIX TMPDIR.
#ifdef Q_OS_WIN
char const kTempFolder[] = "TMP";
#else
char const kTempFolder[] = "TMPDIR";
#endif

std::string utf8(QString const &text) { return text.toStdString(); }

console::PaneEntry entryOf(QString const &text) {
  std::string bytes = utf8(text);
  return console::makePaneEntry({bytes, "\n"});
}

// Appends lines, each with the break the console adds to an entry: one entry a line, or in batches
// of about `batchBytes` with a small entry (a chunk's header) before each; a batch large enough is
// kept as a page of its own. `appended` is all of it as given.
class Appender {
public:
  Appender(PaneText &text, bool batched, std::size_t batchBytes)
      : text_(text), batched_(batched), batchBytes_(batchBytes) {}
  void add(std::string const &line) {
    if (!batched_) {
      text_.append(console::makePaneEntry({line, "\n"}));
      appended += line + "\n";
      return;
    }
    batch_ += line + "\n";
    if (batch_.size() >= batchBytes_)
      flush();
  }
  void flush() {
    if (batch_.empty())
      return;
    text_.append(console::makePaneEntry({"Serial: 1", "\n"}));
    text_.append(std::make_shared<console::PaneEntry const>(console::makePaneEntry({batch_, "\n"})));
    appended += "Serial: 1\n" + batch_ + "\n";
    batch_.clear();
  }

  std::string appended;

private:
  PaneText &text_;
  bool batched_;
  std::size_t batchBytes_;
  std::string batch_;
};

// Each way of appending, with the pages kept in memory and with all but the open one moved to disk.
void addBatchRows() {
  QTest::addColumn<bool>("batched");
  QTest::addColumn<int>("batchBytes");
  QTest::addColumn<bool>("onDisk");
  for (bool onDisk : {false, true}) {
    char const *where = onDisk ? ", on disk" : "";
    QTest::newRow(qPrintable(QStringLiteral("one entry a line%1").arg(where))) << false << 0 << onDisk;
    QTest::newRow(qPrintable(QStringLiteral("small batches, copied%1").arg(where)))
        << true << int(PaneText::kAdoptBytes / 4) << onDisk;
    QTest::newRow(qPrintable(QStringLiteral("large batches, kept whole%1").arg(where)))
        << true << int(PaneText::kAdoptBytes * 3) << onDisk;
  }
}

// With the limit at nothing, every page but the open one goes to disk as soon as it closes.
void limitMemory(PaneText &text, bool onDisk) {
  if (onDisk)
    text.setMemoryLimit(0);
}

void checkMemory(PaneText const &text, bool onDisk) {
  if (!onDisk)
    return;
  QVERIFY(text.bytesOnDisk() > 0);
  QVERIFY2(text.bytesInMemory() <= 2 * PaneText::kPageBytes, qPrintable(QString::number(text.bytesInMemory())));
}

// Every line: where it starts in bytes and in units agrees with `all`, both ways.
void checkLines(PaneText const &text, QString const &all) {
  qsizetype offset = 0;
  for (qsizetype line = 0; line + 1 < text.lineCount(); ++line) {
    QCOMPARE(text.lineStartChar(line), offset);
    QCOMPARE(text.lineAtChar(offset), line);
    QCOMPARE(text.byteAtChar(offset), text.lineStartByte(line));
    QCOMPARE(text.charAtByte(text.lineStartByte(line)), offset);
    QString shown = text.lineText(line);
    QCOMPARE(all.mid(offset, shown.size()), shown);
    offset += shown.size() + (text.lineEndsWithBreak(line) ? 1 : 0);
    if (shown.size() > 12)
      QCOMPARE(text.charAtByte(text.byteAtChar(offset - 2)), offset - 2);
  }
  QCOMPARE(offset, all.size());
}

} // namespace

class TestPaneText : public QObject {
  Q_OBJECT

private slots:
  void entry_data();
  void entry();
  void offsetsOverPages_data();
  void offsetsOverPages();
  void appendedTextComesBackExactly_data();
  void appendedTextComesBackExactly();
  void matchAcrossPages();
  void spillFileLeavesNothingBehind();
  void oldestDroppedWhenDiskRefuses();
};

void TestPaneText::entry_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QList<int>>("lineStarts");
  QTest::addColumn<int>("marks");
  QTest::addColumn<bool>("ascii");
  QTest::addColumn<int>("longestLine");
  QTest::newRow("plain") << "ab\ncd"
                         << "ab\ncd\n"
                         << QList<int>{3, 6} << 0 << true << 2;
  QTest::newRow("CR LF and lone CR") << "a\r\nb\rc"
                                     << "a\nb\nc\n"
                                     << QList<int>{2, 4, 6} << 2 << true << 1;
  QTest::newRow("CR at the end meets the entry's break") << "a\r"
                                                         << "a\n"
                                                         << QList<int>{2} << 1 << true << 1;
  QTest::newRow("two bytes, one unit") << QString::fromUtf8("é") << QString::fromUtf8("é\n") << QList<int>{3} << 0
                                       << false << 1;
  int const max = int(console::PaneEntry::kDisplayLineMax);
  QTest::newRow("exactly the longest line") << QString(max, 'x') << QString(max, 'x') + "\n"
                                            << QList<int>{max + 1} << 0 << true << max;
  QTest::newRow("one past it") << QString(max + 1, 'x') << QString(max + 1, 'x') + "\n"
                               << QList<int>{max, max + 2} << 0 << true << max + 1;
  // The pair that would be cut stays on the line, which is one unit longer.
  QTest::newRow("surrogate pair at the break") << QString(max - 1, 'x') + QString::fromUtf8("\xF0\x9F\x9B\xB0") + "y"
                                               << QString(max - 1, 'x') + QString::fromUtf8("\xF0\x9F\x9B\xB0") + "y\n"
                                               << QList<int>{max - 1 + 4, max + 5} << 0 << false << max + 1;
}

void TestPaneText::entry() {
  QFETCH(QString, text);
  console::PaneEntry entry = entryOf(text);
  QFETCH(QString, shown);
  QCOMPARE(QString::fromStdString(entry.text), shown);
  QList<int> starts;
  for (std::uint32_t start : entry.lineStarts)
    starts << int(start);
  QTEST(starts, "lineStarts");
  QTEST(int(entry.marks.size()), "marks");
  QTEST(entry.ascii, "ascii");
  QCOMPARE(qsizetype(entry.utf16Length), shown.size());
  QFETCH(int, longestLine);
  QVERIFY(int(entry.longestLine) >= longestLine);
}

void TestPaneText::offsetsOverPages_data() { addBatchRows(); }

void TestPaneText::offsetsOverPages() {
  QFETCH(bool, batched);
  QFETCH(int, batchBytes);
  QFETCH(bool, onDisk);
  PaneText text;
  limitMemory(text, onDisk);
  Appender appender(text, batched, std::size_t(batchBytes));
  QString all;
  for (int i = 0; all.size() < 3 * qsizetype(PaneText::kPageBytes) / 2; ++i) {
    // A stretch of ASCII only, so that pages of both kinds are made.
    QString line = i % 4 || (i > 3000 && i < 9000) ? QStringLiteral("line %1 plain").arg(i)
                                                   : QString::fromUtf8("Zeile %1 änderung 🛰 東京").arg(i);
    if (i % 97 == 0)
      line += QString(2 * console::PaneEntry::kDisplayLineMax, QLatin1Char('w'));
    appender.add(utf8(line));
    all += line + QLatin1Char('\n');
  }
  appender.flush();
  all = QString::fromStdString(appender.appended);
  QVERIFY(text.pageCount() > 1);
  QCOMPARE(text.charCount(), all.size());
  QCOMPARE(text.shownText(0, text.byteCount()), all);
  checkLines(text, all);
  checkMemory(text, onDisk);
}

void TestPaneText::appendedTextComesBackExactly_data() { addBatchRows(); }

void TestPaneText::appendedTextComesBackExactly() {
  QFETCH(bool, batched);
  QFETCH(int, batchBytes);
  QFETCH(bool, onDisk);
  PaneText text;
  limitMemory(text, onDisk);
  Appender appender(text, batched, std::size_t(batchBytes));
  std::size_t bytes = 0;
  for (int i = 0; bytes < 2 * PaneText::kPageBytes; ++i) {
    std::string line =
        "[" + std::to_string(i) + "] " + std::string(std::size_t(i % 300), 'a') + (i % 3 ? "\r\n" : "\r");
    appender.add(line);
    bytes += line.size();
  }
  appender.flush();
  std::string back;
  text.visitAppended(0, [&](std::string_view piece) { back += piece; });
  QVERIFY(back == appender.appended);
  checkMemory(text, onDisk);
}

void TestPaneText::spillFileLeavesNothingBehind() {
  QTemporaryDir folder;
  auto left = [&] { return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
  qputenv(kTempFolder, QFile::encodeName(QDir::toNativeSeparators(folder.path())));
  {
    PaneText text;
    text.setMemoryLimit(0);
    for (int i = 0; text.bytesOnDisk() < 3 * PaneText::kPageBytes; ++i)
      text.append(entryOf(QStringLiteral("line %1 of a flood").arg(i)));
#ifdef Q_OS_WIN
    // Windows lists a file opened for deletion until its last handle closes, which the system does
    // however the program ends.
    QCOMPARE(left().size(), 1);
#else
    // Gone from the folder at once, so that no way of ending the program leaves it there.
    QCOMPARE(left(), QStringList());
#endif
    QCOMPARE(text.lineText(0), QStringLiteral("line 0 of a flood"));
    text.clear();
    QCOMPARE(text.bytesOnDisk(), std::size_t(0));
    QCOMPARE(text.bytesInMemory(), std::size_t(0));
  }
  QCOMPARE(left(), QStringList());
  qunsetenv(kTempFolder);
}

// A disk that takes nothing: the oldest text goes, and one line in its place says how much.
void TestPaneText::oldestDroppedWhenDiskRefuses() {
  qputenv(kTempFolder, QFile::encodeName(QDir::toNativeSeparators(QStringLiteral("/nonexistent/rovanta-test"))));
  PaneText text;
  text.setMemoryLimit(2 * PaneText::kPageBytes);
  QString all;
  for (int i = 0; all.size() < 8 * qsizetype(PaneText::kPageBytes); ++i) {
    QString line = i % 5 ? QStringLiteral("line %1 plain").arg(i) : QString::fromUtf8("Zeile %1 🛰 東京").arg(i);
    text.append(entryOf(line));
    all += line + QLatin1Char('\n');
  }
  qunsetenv(kTempFolder);
  QVERIFY(text.bytesInMemory() <= 3 * PaneText::kPageBytes);
  QVERIFY(text.lastDrop().count > 1);
  QString const note = text.lineText(0);
  QVERIFY2(note.contains(QStringLiteral("MiB of older output dropped here")), qPrintable(note));
  // The system's own words for a folder that is not there (ENOENT, ERROR_PATH_NOT_FOUND).
#ifdef Q_OS_WIN
  int const missing = 3;
#else
  int const missing = ENOENT;
#endif
  QVERIFY2(note.contains(QString::fromStdString(platform::systemErrorText(missing))), qPrintable(note));
  // One line for all the drops, then what was kept exactly as it came.
  QString const whole = text.shownText(0, text.byteCount());
  QString const kept = whole.mid(note.size() + 1);
  QVERIFY(kept.size() > qsizetype(PaneText::kPageBytes));
  QVERIFY(all.endsWith(kept));
  QVERIFY(all.mid(all.size() - kept.size() - 1, 1) == QStringLiteral("\n"));
  QCOMPARE(whole.count(QStringLiteral("dropped here")), 1);
  checkLines(text, whole);
  QCOMPARE(text.lastDrop().line, note + QLatin1Char('\n'));
}

void TestPaneText::matchAcrossPages() {
  PaneText text;
  // The long line begins one display line before the end of the first page: the page ends at
  // its display break, inside the word.
  std::size_t const before = console::PaneEntry::kDisplayLineMax;
  std::string filler;
  while (filler.size() + before + 100 < PaneText::kPageBytes)
    filler += std::string(79, '-') + "\n";
  filler += std::string(PaneText::kPageBytes - before - filler.size() - 1, '-');
  text.append(console::makePaneEntry({filler, "\n"}));
  std::string line =
      std::string(before - 3, 'x') + "needle" + std::string(2 * console::PaneEntry::kDisplayLineMax, 'x');
  text.append(console::makePaneEntry({line, "\n"}));
  QCOMPARE(text.pageCount(), 2);
  QVERIFY(text.pageFirstByte(1) < text.byteCount());
  qsizetype const at = text.byteCount() - qsizetype(line.size()) - 1 + qsizetype(before) - 3;
  QCOMPARE(text.pageFirstByte(1), at + 3); // the page begins inside the word
  for (bool matchCase : {true, false}) {
    TextMatcher matcher(matchCase ? QStringLiteral("needle") : QStringLiteral("NEEDLE"), matchCase);
    QList<qsizetype> found;
    forEachMatch(text, matcher, 0, text.byteCount(), [&](TextRange r) {
      found << r.start;
      return true;
    });
    QCOMPARE(found, QList<qsizetype>{at});
    QCOMPARE(findNext(text, matcher, at + 1).start, at);
    QCOMPARE(findPrevious(text, matcher, 0).start, at);
  }
}

QTEST_MAIN(TestPaneText)
#include "tst_pane_text.moc"
