// The output pane gives back exactly what was appended, however the view had to show it.
#include "mainwindow/console_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

QStringList shownLines(ConsolePane const &pane) {
  QStringList lines;
  for (qsizetype i = 0; i < pane.lineCount(); ++i)
    lines << pane.lineText(i);
  return lines;
}

} // namespace

class TestConsolePane : public QObject {
  Q_OBJECT

private slots:
  void wholeTextIsWhatWasAppended_data();
  void wholeTextIsWhatWasAppended();
  void linesAreShownWithPlainBreaks();
  void longLineIsBrokenForDisplayOnly();
  void textAcrossManyPages();
  void clearForgetsEverything();
  void selectAllAndCopy();
};

void TestConsolePane::wholeTextIsWhatWasAppended_data() {
  QTest::addColumn<QStringList>("entries");
  QTest::newRow("none") << QStringList{};
  QTest::newRow("plain lines") << QStringList{"one\ntwo", "three"};
  QTest::newRow("CR LF") << QStringList{"one\r\ntwo\r\n"};
  QTest::newRow("lone CR") << QStringList{"50%\r100%\r", "\rdone"};
  QTest::newRow("CR CR LF") << QStringList{"a\r\r\nb"};
  QTest::newRow("blank lines") << QStringList{"", "\n\n", ""};
  QTest::newRow("surrogate pair, nbsp, tab") << QStringList{QString::fromUtf8("\xF0\x9F\x9B\xB0 \xC2\xA0x\ty")};
}

void TestConsolePane::wholeTextIsWhatWasAppended() {
  QFETCH(QStringList, entries);
  ConsolePane pane;
  QString expected;
  for (QString const &entry : entries) {
    pane.appendEntry(entry);
    expected += entry + QLatin1Char('\n');
  }
  QCOMPARE(pane.wholeText(), expected);
  for (QString const &line : shownLines(pane))
    QVERIFY(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
}

void TestConsolePane::linesAreShownWithPlainBreaks() {
  ConsolePane pane;
  pane.appendEntry(QStringLiteral("Serial: 1\r\nok\rdone"));
  QCOMPARE(shownLines(pane), (QStringList{"Serial: 1", "ok", "done", ""}));
  QCOMPARE(pane.shownLength(), QStringLiteral("Serial: 1\nok\ndone\n").size());
  // Given a place in what is shown, the text from there on comes back as appended.
  QCOMPARE(pane.wholeText(10), QStringLiteral("ok\rdone\n"));
  QCOMPARE(pane.wholeText(9), QStringLiteral("\r\nok\rdone\n"));
}

void TestConsolePane::longLineIsBrokenForDisplayOnly() {
  ConsolePane pane;
  QString line(3 * ConsolePane::kDisplayLineMax + 10, QLatin1Char('y'));
  pane.appendEntry(line.left(100));
  pane.appendEntry(line);
  QCOMPARE(pane.wholeText(), line.left(100) + QLatin1Char('\n') + line + QLatin1Char('\n'));
  QStringList lines = shownLines(pane);
  QCOMPARE(lines.size(), 1 + 4 + 1);
  for (QString const &shown : lines)
    QVERIFY(shown.size() <= ConsolePane::kDisplayLineMax);
  // A line of exactly the longest length is not broken.
  pane.clearAll();
  pane.appendEntry(line.left(ConsolePane::kDisplayLineMax));
  QCOMPARE(pane.lineCount(), 2);
}

void TestConsolePane::textAcrossManyPages() {
  ConsolePane pane;
  QString expected;
  QStringList lines;
  for (int entry = 0; entry < 5; ++entry) {
    QString text;
    for (int i = 0; text.size() < qsizetype(PaneText::kPageBytes) / 2; ++i) {
      QString line = QStringLiteral("%1:%2 ").arg(entry).arg(i).leftJustified(60 + i % 40, QLatin1Char('-'));
      text += line + QStringLiteral("\r\n");
      lines << line;
    }
    lines << QString();
    pane.appendEntry(text);
    expected += text + QLatin1Char('\n');
  }
  lines << QString();
  QCOMPARE(pane.wholeText(), expected);
  QCOMPARE(shownLines(pane), lines);
}

void TestConsolePane::clearForgetsEverything() {
  ConsolePane pane;
  pane.appendEntry(QStringLiteral("a\r\nb\r"));
  pane.clearAll();
  QCOMPARE(pane.wholeText(), QString());
  QCOMPARE(pane.lineCount(), 1);
  pane.appendEntry(QStringLiteral("\nc"));
  QCOMPARE(pane.wholeText(), QStringLiteral("\nc\n"));
}

void TestConsolePane::selectAllAndCopy() {
  ConsolePane pane;
  pane.appendEntry(QStringLiteral("first\r\nsecond"));
  QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first\nsecond\n"));
}

QTEST_MAIN(TestConsolePane)
#include "tst_console_pane.moc"
