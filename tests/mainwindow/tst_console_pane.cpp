// The output pane gives back exactly what was appended, however the view had to show it; screen
// readers read what it shows; its context menu and the following of new output.
#include "line_end.h"
#include "mainwindow/console_pane.h"
#include "pane_samples.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Collects every display line by index, so a text that ends in a break yields a final empty
// string; for example, "Serial: 1\r\nok\rdone" plus its line end gives four lines, the last one
// "".
QStringList shownLines(ConsolePane const &pane) {
  QStringList lines;
  for (qsizetype i = 0; i < pane.lineCount(); ++i)
    lines << pane.lineText(i);
  return lines;
}

} // namespace

// Each slot builds its own ConsolePane, so no text, selection or clipboard check depends on an
// earlier slot except through the shared application clipboard.
class TestConsolePane : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs the slot of the same name once for each row added here.
  void wholeTextIsWhatWasAppended_data();
  void wholeTextIsWhatWasAppended();
  void linesAreShownWithPlainBreaks();
  void longLineIsBrokenForDisplayOnly();
  void textAcrossManyPages();
  void clearForgetsEverything();
  void selectAllAndCopy();
  void screenReaderReadsWholeLog();
  void screenReaderUnits_data();
  void screenReaderUnits();
  void screenReaderSelectionAndPlaces();
  void contextMenu();
  void contextMenuActions();
  void followOutput();
};

namespace {

// Each entry is kept with the line end the system writes its own text with.
QString eol() { return QString::fromLatin1(platform::kLineEnd.data(), qsizetype(platform::kLineEnd.size())); }

} // namespace

void TestConsolePane::wholeTextIsWhatWasAppended_data() {
  QTest::addColumn<QStringList>("entries");
  // With no entries, the whole text must be empty, not a lone line end.
  QTest::newRow("none") << QStringList{};
  QTest::newRow("plain lines") << QStringList{"one\ntwo", "three"};
  QTest::newRow("CR LF") << QStringList{"one\r\ntwo\r\n"};
  // A CR not followed by LF, and a CR at the start of an entry, must come back exactly as
  // appended.
  QTest::newRow("lone CR") << QStringList{"50%\r100%\r", "\rdone"};
  QTest::newRow("CR CR LF") << QStringList{"a\r\r\nb"};
  QTest::newRow("blank lines") << QStringList{"", "\n\n", ""};
  QTest::newRow("surrogate pair, nbsp, tab") << QStringList{QString::fromUtf8("\xF0\x9F\x9B\xB0 \xC2\xA0x\ty")};
}

// The expected text is each entry followed by eol(), because the pane stores every entry with the
// system line end after it.
void TestConsolePane::wholeTextIsWhatWasAppended() {
  QFETCH(QStringList, entries);
  ConsolePane pane;
  QString expected;
  for (QString const &entry : entries) {
    pane.appendEntry(entry);
    expected += entry + eol();
  }
  QCOMPARE(pane.wholeText(), expected);
  // Whatever break form was appended (LF, CR LF, lone CR), none survives inside a shown line; each
  // becomes a line break for display.
  for (QString const &line : shownLines(pane))
    QVERIFY(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
}

void TestConsolePane::linesAreShownWithPlainBreaks() {
  ConsolePane pane;
  pane.appendEntry(QStringLiteral("Serial: 1\r\nok\rdone"));
  QCOMPARE(shownLines(pane), (QStringList{"Serial: 1", "ok", "done", ""}));
  // Each break counts as one shown character, CR LF included: 9 + 1 + 2 + 1 + 4 + 1 gives 18.
  QCOMPARE(pane.shownLength(), QStringLiteral("Serial: 1\nok\ndone\n").size());
  // Given a place in what is shown, the text from there on comes back as appended.
  QCOMPARE(pane.wholeText(10), QStringLiteral("ok\rdone") + eol());
  // Offset 9 is the shown break, and it maps back to the two characters "\r\n" that were appended
  // there.
  QCOMPARE(pane.wholeText(9), QStringLiteral("\r\nok\rdone") + eol());
}

void TestConsolePane::longLineIsBrokenForDisplayOnly() {
  ConsolePane pane;
  // At three full display lines plus 10 characters, the entry must break into 4 display lines.
  QString line(3 * ConsolePane::kDisplayLineMax + 10, QLatin1Char('y'));
  pane.appendEntry(line.left(100));
  pane.appendEntry(line);
  // The display breaks are not stored: the whole text still holds the long line in one piece.
  QCOMPARE(pane.wholeText(), line.left(100) + eol() + line + eol());
  QStringList lines = shownLines(pane);
  // One line for the short entry, four for the long one, and the empty line after the final break.
  QCOMPARE(lines.size(), 1 + 4 + 1);
  for (QString const &shown : lines)
    QVERIFY(shown.size() <= ConsolePane::kDisplayLineMax);
  // A line of exactly the longest length is not broken.
  pane.clearAll();
  pane.appendEntry(line.left(ConsolePane::kDisplayLineMax));
  // The line itself plus the empty line after its break; a break at exactly kDisplayLineMax would
  // give three.
  QCOMPARE(pane.lineCount(), 2);
}

// Five entries of at least half a page each, so that together they need several pages of pane
// text; line widths vary from 60 to 99 so that lines do not all end at the same place within a
// page.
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
    // Each entry ends in "\r\n" and then gets eol(), so an empty shown line follows every entry.
    lines << QString();
    pane.appendEntry(text);
    expected += text + eol();
  }
  // The empty line after the last entry's eol().
  lines << QString();
  QCOMPARE(pane.wholeText(), expected);
  QCOMPARE(shownLines(pane), lines);
}

void TestConsolePane::clearForgetsEverything() {
  ConsolePane pane;
  pane.appendEntry(QStringLiteral("a\r\nb\r"));
  pane.clearAll();
  // Nothing appended before the clear may remain.
  QCOMPARE(pane.wholeText(), QString());
  // A cleared pane still shows one empty line.
  QCOMPARE(pane.lineCount(), 1);
  pane.appendEntry(QStringLiteral("\nc"));
  // The earlier lone CR is gone, so the new leading "\n" stays a plain LF and is not joined into
  // CR LF.
  QCOMPARE(pane.wholeText(), QStringLiteral("\nc") + eol());
}

void TestConsolePane::selectAllAndCopy() {
  ConsolePane pane;
  pane.appendEntry(QStringLiteral("first\r\nsecond"));
  QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
  // The copy holds the shown text: CR LF became "\n", and the entry's own line end shows as the
  // final "\n".
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first\nsecond\n"));
}

void TestConsolePane::screenReaderReadsWholeLog() {
  ConsolePane pane;
  pane.resize(640, 400);
  pane.show();
  for (QString const &entry : mixedLog())
    pane.appendEntry(entry);
  QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(&pane);
  QVERIFY(reader);
  // The reader sees an editable-text role flagged read-only and not editable, so it can walk the
  // text without offering edits.
  QCOMPARE(reader->role(), QAccessible::EditableText);
  QVERIFY(reader->state().readOnly);
  QVERIFY(reader->state().multiLine);
  QVERIFY(!reader->state().editable);
  QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Console output"));
  QAccessibleTextInterface *text = reader->textInterface();
  QVERIFY(text);
  QString const shown = shownText(pane);
  QCOMPARE(text->characterCount(), int(shown.size()));
  QCOMPARE(text->text(0, text->characterCount()), shown);
  // Line by line, the way a screen reader walks a text: each line is one the pane shows.
  QString read;
  qsizetype line = 0;
  // Each step starts where the previous line ended, so gaps or overlaps between lines would make
  // the start check fail.
  for (int offset = 0; offset < text->characterCount(); ++line) {
    int start = -1, end = -1;
    QString got = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(start, offset);
    // A line read this way carries its "\n" only when the pane reports a break after it.
    QCOMPARE(got, pane.lineText(line) + (pane.text().lineEndsWithBreak(line) ? QStringLiteral("\n") : QString()));
    read += got;
    offset = end;
  }
  // The loop stops at characterCount, which is where the empty line after the last break begins,
  // so that line is never read.
  QCOMPARE(line, pane.lineCount() - 1); // all but the empty line after the last break
  QCOMPARE(read, shown);
}

void TestConsolePane::screenReaderUnits_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<int>("offset");
  // The boundary type is carried as an int and cast back in the test.
  QTest::addColumn<int>("boundary");
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("at");
  QTest::addColumn<QString>("after");
  QString const two = QStringLiteral("adb devices\r\nerror: no devices/emulators found");
  // Offset 1 is the "d" of "adb".
  QTest::newRow("character") << two << 1 << int(QAccessible::CharBoundary) << "a"
                             << "d"
                             << "b";
  QTest::newRow("character, surrogate pair")
      << QString::fromUtf8("a\xF0\x9F\x9B\xB0"
                           "b")
      << 1 << int(QAccessible::CharBoundary) << "a" << QString::fromUtf8("\xF0\x9F\x9B\xB0") << "b";
  // Offset 5 falls in "devices" (a0 d1 b2 space3 d4 e5); the word after it is the shown break.
  QTest::newRow("word") << two << 5 << int(QAccessible::WordBoundary) << " "
                        << "devices"
                        << "\n";
  // "adb devices\n" fills offsets 0 to 11, so offset 14 lies in the second line; after it comes
  // only the empty last line.
  QTest::newRow("line") << two << 14 << int(QAccessible::LineBoundary) << "adb devices\n"
                        << "error: no devices/emulators found\n"
                        << "";
  // A line longer than kDisplayLineMax takes two display lines but stays one paragraph up to its
  // break; being first, nothing precedes it.
  QTest::newRow("paragraph over display lines")
      << QString(console::PaneEntry::kDisplayLineMax + 10, QLatin1Char('p')) + QStringLiteral("\nnext") << 5
      << int(QAccessible::ParagraphBoundary) << ""
      << QString(console::PaneEntry::kDisplayLineMax + 10, QLatin1Char('p')) + QStringLiteral("\n") << "next\n";
}

void TestConsolePane::screenReaderUnits() {
  QFETCH(QString, entry);
  QFETCH(int, offset);
  QFETCH(int, boundary);
  ConsolePane pane;
  pane.appendEntry(entry);
  QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(&pane)->textInterface();
  auto type = QAccessible::TextBoundaryType(boundary);
  int start = -1, end = -1;
  QTEST(text->textBeforeOffset(offset, type, &start, &end), "before");
  QTEST(text->textAtOffset(offset, type, &start, &end), "at");
  // textAtOffset must also agree with the plain text read between the bounds it reports.
  QCOMPARE(text->text(start, end), text->textAtOffset(offset, type, &start, &end));
  QVERIFY(start <= offset && offset < end);
  QTEST(text->textAfterOffset(offset, type, &start, &end), "after");
}

void TestConsolePane::screenReaderSelectionAndPlaces() {
  ConsolePane pane;
  pane.resize(640, 400);
  pane.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pane));
  pane.appendEntry(QStringLiteral("first line\r\nsecond line"));
  QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(&pane)->textInterface();
  QCOMPARE(text->selectionCount(), 0);
  // "first line\n" is 11 shown characters, so 11 to 17 spans "second".
  text->setSelection(0, 11, 17);
  QCOMPARE(pane.selectedText(), QStringLiteral("second"));
  int start = -1, end = -1;
  text->selection(0, &start, &end);
  QCOMPARE(start, 11);
  QCOMPARE(end, 17);
  // Setting a selection leaves the cursor at its end.
  QCOMPARE(text->cursorPosition(), 17);
  text->setCursorPosition(3);
  // Moving the cursor drops the selection.
  QCOMPARE(text->selectionCount(), 0);
  QCOMPARE(text->cursorPosition(), 3);
  // A magnifier follows the characters where they are painted, left to right, line below line.
  QRect f = text->characterRect(0), i = text->characterRect(1), s = text->characterRect(11);
  QVERIFY(QRect(pane.viewport()->mapToGlobal(QPoint(0, 0)), pane.viewport()->size()).contains(f));
  QVERIFY(f.width() > 0 && f.height() > 0);
  QVERIFY(i.left() >= f.right());
  QVERIFY(s.top() > f.bottom() - 1);
  for (int offset : {0, 1, 5, 11, 15})
    QCOMPARE(text->offsetAtPoint(text->characterRect(offset).center()), offset);
  // A point above and left of the viewport maps to no offset.
  QCOMPARE(text->offsetAtPoint(pane.viewport()->mapToGlobal(QPoint(-50, -50))), -1);
}

void TestConsolePane::contextMenu() {
  ConsolePane pane;
  QStringList items;
  for (QAction *action : pane.contextMenu()->actions())
    items << (action->isSeparator() ? QStringLiteral("-") : action->text());
  // Separators are listed as "-", so this also fixes their positions.
  QCOMPARE(items, (QStringList{"Copy", "Select All", "-", "Find...", "-", "Clear", "-", "Follow Output"}));
  QVERIFY(pane.followOutputAction()->isCheckable());
  QVERIFY(pane.followOutputAction()->isChecked());
  QCOMPARE(pane.findAction()->shortcut(), QKeySequence(QKeySequence::Find));
}

void TestConsolePane::contextMenuActions() {
  ConsolePane pane;
  pane.appendEntry(QStringLiteral("alpha\r\nbeta"));
  // Looks an action up by its menu text; it returns null when none matches.
  auto item = [&](QString const &text) {
    for (QAction *action : pane.contextMenu()->actions())
      if (action->text() == text)
        return action;
    return static_cast<QAction *>(nullptr);
  };
  // "alpha\n" is 6 shown characters, so 6 to 10 selects "beta".
  pane.setSelection(6, 10);
  item(QStringLiteral("Copy"))->trigger();
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("beta"));
  item(QStringLiteral("Select All"))->trigger();
  QCOMPARE(pane.selectedText(), QStringLiteral("alpha\nbeta\n"));
  QSignalSpy find(&pane, &ConsolePane::findRequested);
  item(QStringLiteral("Find..."))->trigger();
  QCOMPARE(find.size(), 1);
  item(QStringLiteral("Clear"))->trigger();
  QCOMPARE(pane.wholeText(), QString());
  // After Clear the pane keeps its one empty line.
  QCOMPARE(pane.lineCount(), 1);
  // The pane's own right-click opens the menu (nothing of a text box's cut and paste).
  pane.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pane));
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), pane.viewport()->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(pane.viewport(), &click);
  // QTRY_VERIFY waits, because the menu may not be visible yet when the event returns.
  QTRY_VERIFY(pane.contextMenu()->isVisible());
  pane.contextMenu()->hide();
}

void TestConsolePane::followOutput() {
  ConsolePane pane;
  pane.resize(400, 200);
  pane.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pane));
  QScrollBar *bar = pane.verticalScrollBar();
  QAction *follow = pane.followOutputAction();
  auto addLines = [&](int count) {
    for (int i = 0; i < count; ++i)
      pane.appendEntry(QStringLiteral("line %1").arg(i));
  };
  addLines(100);
  QVERIFY(bar->maximum() > 0);
  // With follow checked, appended lines keep the view at the bottom.
  QCOMPARE(bar->value(), bar->maximum());
  // Scrolling up to read stops the following; the view stays where the reader is.
  QTest::keyClick(&pane, Qt::Key_PageUp);
  QVERIFY(!follow->isChecked());
  int reading = bar->value();
  addLines(50);
  QCOMPARE(bar->value(), reading);
  // End follows again.
  QTest::keyClick(&pane, Qt::Key_End);
  QVERIFY(follow->isChecked());
  QCOMPARE(bar->value(), bar->maximum());
  addLines(10);
  QCOMPARE(bar->value(), bar->maximum());
  // The wheel too: up stops, down to the end follows.
  QWheelEvent up(QPointF(50, 50), pane.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(pane.viewport(), &up);
  QVERIFY(!follow->isChecked());
  QVERIFY(bar->value() < bar->maximum());
  // Up to 20 notches down; the loop stops as soon as reaching the end turns following back on.
  for (int i = 0; i < 20 && !follow->isChecked(); ++i) {
    QWheelEvent down(QPointF(50, 50), pane.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane.viewport(), &down);
  }
  QVERIFY(follow->isChecked());
  // From the menu: unchecked holds the view, checked jumps to the end.
  follow->trigger();
  QVERIFY(!follow->isChecked());
  // With following off, the view stays at the top while lines are added.
  bar->setValue(0);
  addLines(10);
  QCOMPARE(bar->value(), 0);
  follow->trigger();
  QCOMPARE(bar->value(), bar->maximum());
}

// Because the Q_OBJECT class is declared in this file, its moc output is included below.
QTEST_MAIN(TestConsolePane)
#include "tst_console_pane.moc"
