// The output pane gives back exactly what was appended, however the view had to show it.
#include "mainwindow/console_pane.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>

class TestConsolePane : public QObject {
  Q_OBJECT

private slots:
  void wholeTextIsWhatWasAppended_data();
  void wholeTextIsWhatWasAppended();
  void crLfSplitBetweenEntriesStaysTwoCharacters();
  void longLineIsBrokenForDisplayOnly();
  void floodIsShownInSlices();
  void clearForgetsEverything();
};

void TestConsolePane::wholeTextIsWhatWasAppended_data() {
  QTest::addColumn<QStringList>("entries");
  QTest::newRow("none") << QStringList{};
  QTest::newRow("plain lines") << QStringList{"one\ntwo", "three"};
  QTest::newRow("CR LF") << QStringList{"one\r\ntwo\r\n"};
  QTest::newRow("lone CR") << QStringList{"50%\r100%\r", "\rdone"};
  QTest::newRow("CR CR LF") << QStringList{"a\r\r\nb"};
  QTest::newRow("blank lines") << QStringList{"", "\n\n", ""};
  QTest::newRow("surrogate pair and nbsp") << QStringList{QString::fromUtf8("\xF0\x9F\x9B\xB0 \xC2\xA0x")};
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
  // The view shows every break as a plain line break.
  QVERIFY(!pane.toPlainText().contains(QLatin1Char('\r')));
}

void TestConsolePane::crLfSplitBetweenEntriesStaysTwoCharacters() {
  ConsolePane pane;
  QString big(ConsolePane::kSliceChars - 1, QLatin1Char('x'));
  // The CR ends one slice and its LF starts the next.
  pane.appendEntry(big + QStringLiteral("\r\nend"));
  QCOMPARE(pane.wholeText(), big + QStringLiteral("\r\nend\n"));
  QCOMPARE(pane.document()->blockCount(), 1 + big.size() / ConsolePane::kDisplayLineMax + 2);
}

void TestConsolePane::longLineIsBrokenForDisplayOnly() {
  ConsolePane pane;
  QString line(3 * ConsolePane::kDisplayLineMax + 10, QLatin1Char('y'));
  pane.appendEntry(line);
  QCOMPARE(pane.wholeText(), line + QLatin1Char('\n'));
  int longest = 0;
  for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next())
    longest = std::max(longest, block.length() - 1);
  QCOMPARE(longest, int(ConsolePane::kDisplayLineMax));
}

void TestConsolePane::floodIsShownInSlices() {
  ConsolePane pane;
  QString line(79, QLatin1Char('z'));
  QString flood;
  for (int i = 0; i < 20000; ++i)
    flood += line + QLatin1Char('\n');
  pane.appendEntry(flood);
  // One pass of the event loop shows one slice, not the whole flood.
  QCoreApplication::processEvents();
  QVERIFY(pane.document()->characterCount() <= ConsolePane::kSliceChars + 1);
  QVERIFY(QTest::qWaitFor([&] { return pane.document()->blockCount() > 20000; }));
  QCOMPARE(pane.wholeText(), flood + QLatin1Char('\n'));
}

void TestConsolePane::clearForgetsEverything() {
  ConsolePane pane;
  pane.appendEntry(QStringLiteral("a\r\nb\r"));
  pane.clearAll();
  QCOMPARE(pane.wholeText(), QString());
  pane.appendEntry(QStringLiteral("\nc"));
  QCOMPARE(pane.wholeText(), QStringLiteral("\nc\n"));
}

QTEST_MAIN(TestConsolePane)
#include "tst_console_pane.moc"
