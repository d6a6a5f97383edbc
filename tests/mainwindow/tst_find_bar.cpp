// The find bar under the output pane: what it finds, how it counts, where it goes round, and the
// keys that drive it.
#include "mainwindow/console_pane.h"
#include "mainwindow/find_bar.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The pane with the find bar under it and a command line above, as in the main window.
struct Window {
  // Declared before the pointer members because their initializers pass &widget as parent; the
  // widget's destructor then deletes the three children.
  QWidget widget;
  QLineEdit *commandLine = new QLineEdit(&widget);
  ConsolePane *pane = new ConsolePane(&widget);
  FindBar *bar = new FindBar(pane, &widget);

  Window() {
    auto *layout = new QVBoxLayout(&widget);
    layout->addWidget(commandLine);
    layout->addWidget(pane);
    layout->addWidget(bar);
    // Shown at a fixed size, the pane gets a real viewport, so its scroll bar has a page step for
    // find() to check visibility against.
    widget.resize(700, 400);
    widget.show();
  }
};

// A line whose display break (after kDisplayLineMax characters) falls inside `word`.
QString lineBrokenInside(QString const &word, qsizetype before = console::PaneEntry::kDisplayLineMax - 3) {
  // With the default before = kDisplayLineMax - 3 and "needle", the break falls after "nee",
  // leaving "dle" on the next display line; the 20 trailing x's keep text after the word.
  return QString(before, QLatin1Char('x')) + word + QString(20, QLatin1Char('x'));
}

} // namespace

class TestFindBar : public QObject {
  Q_OBJECT

private slots:
  void find_data();
  void find();
  void ctrlFOpensAndEscapeCloses();
  void searchesAsYouType();
  void countsOutputThatArrivesWhileOpen();
  void clearedPaneIsSearchedAfresh();
};

void TestFindBar::find_data() {
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<QString>("needle");
  QTest::addColumn<bool>("matchCase");
  // Each character of the string is one Return press, made after the count has finished.
  QTest::addColumn<QString>("keys"); // n: Enter, p: Shift+Enter
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("selected");
  // -1 means there is no selected match, and find() then skips the line and view checks.
  QTest::addColumn<int>("line"); // display line where the selected match begins

  QStringList const cases{"Error: one", "no error here", "ERROR three"};
  QTest::newRow("letter case ignored") << cases << "error" << false << ""
                                       << "1 of 3"
                                       << "Error" << 0;
  QTest::newRow("letter case matched") << cases << "error" << true << ""
                                       << "1 of 1"
                                       << "error" << 1;
  QTest::newRow("next") << cases << "error" << false << "nn"
                        << "3 of 3"
                        << "ERROR" << 2;
  // Three presses from match 1 go 2, 3, then round to 1.
  QTest::newRow("next goes round") << cases << "error" << false << "nnn"
                                   << "1 of 3"
                                   << "Error" << 0;
  // Shift+Enter from the first match goes round to the last.
  QTest::newRow("previous goes round") << cases << "error" << false << "p"
                                       << "3 of 3"
                                       << "ERROR" << 2;
  QTest::newRow("previous") << cases << "error" << false << "nnp"
                            << "2 of 3"
                            << "error" << 1;
  // Pressing Enter with nothing found leaves the status unchanged and selects nothing.
  QTest::newRow("no match") << cases << "absent" << false << "n"
                            << "No matches"
                            << "" << -1;
  QStringList many;
  for (int i = 0; i < 17; ++i)
    many << QStringLiteral("[%1] device offline").arg(i);
  QTest::newRow("3 of 17") << many << "device" << false << "nn"
                           << "3 of 17"
                           << "device" << 2;
  QTest::newRow("across the display break")
      << QStringList{"before", lineBrokenInside(QStringLiteral("needle"))} << "needle" << false << ""
      << "1 of 1"
      << "needle" << 1;
  // The break falls after "Ωμ", and the upper-case needle with its accented Έ must still match, so
  // case is ignored for letters outside Latin too.
  QTest::newRow("across the display break, other letters")
      << QStringList{lineBrokenInside(QString::fromUtf8("Ωμέγα"), console::PaneEntry::kDisplayLineMax - 2)}
      << QString::fromUtf8("ΩΜΈΓΑ") << false << ""
      << "1 of 1" << QString::fromUtf8("Ωμέγα") << 0;
  // The display break that falls inside the match also begins a new page of storage.
  QString filler;
  // Lines of 79 dashes plus a newline are 80 characters each, added until within 80 of the target;
  // the padding then brings the filler to one character short of kPageBytes - kDisplayLineMax. It
  // is all ASCII, so characters and bytes agree.
  while (filler.size() < qsizetype(PaneText::kPageBytes - console::PaneEntry::kDisplayLineMax) - 80)
    filler += QString(79, QLatin1Char('-')) + QLatin1Char('\n');
  filler += QString(qsizetype(PaneText::kPageBytes - console::PaneEntry::kDisplayLineMax) - filler.size() - 1,
                    QLatin1Char('-'));
  QTest::newRow("across a page of storage")
      << QStringList{filler, lineBrokenInside(QStringLiteral("needle"))} << "needle" << true << ""
      << "1 of 1"
      << "needle" << int(filler.count(QLatin1Char('\n'))) + 1;
  // Separate entries are separate lines, and a match does not join them.
  QTest::newRow("not across a line break") << QStringList{"need", "le"} << "needle" << false << ""
                                           << "No matches"
                                           << "" << -1;
}

void TestFindBar::find() {
  QFETCH(QStringList, entries);
  QFETCH(QString, needle);
  QFETCH(bool, matchCase);
  QFETCH(QString, keys);
  Window window;
  for (QString const &entry : entries)
    window.pane->appendEntry(entry);
  // Starting at the top means the view check below only passes if the bar scrolls to the match.
  window.pane->verticalScrollBar()->setValue(0);
  window.bar->open();
  // Case is set before the text, so the search that the text change starts already uses it.
  window.bar->matchCase()->setChecked(matchCase);
  window.bar->edit()->setText(needle);
  // Keys are pressed only once counting is over, so the status and the position they step from are
  // final.
  QTRY_VERIFY(!window.bar->isCounting());
  for (QChar key : keys)
    QTest::keyClick(window.bar->edit(), Qt::Key_Return, key == QLatin1Char('p') ? Qt::ShiftModifier : Qt::NoModifier);
  QTEST(window.bar->status(), "status");
  QTEST(window.pane->selectedText(), "selected");
  QFETCH(int, line);
  if (line >= 0) {
    // current().start is a byte offset into the pane's text; lineAtByte turns it into the display
    // line.
    QCOMPARE(window.pane->text().lineAtByte(window.bar->current().start), line);
    // The view shows the match.
    QScrollBar *bar = window.pane->verticalScrollBar();
    // Scroll bar values count display lines here: the match line must lie in [value, value +
    // pageStep).
    QVERIFY(line >= bar->value() && line < bar->value() + bar->pageStep());
  }
}

void TestFindBar::ctrlFOpensAndEscapeCloses() {
  Window window;
  window.pane->appendEntry(QStringLiteral("adb devices"));
  window.commandLine->setFocus();
  // Shortcuts and focus changes need the window to be active.
  QVERIFY(QTest::qWaitForWindowActive(&window.widget));
  QVERIFY(!window.bar->isVisible());
  // From the command line, where the focus usually is.
  QTest::keyClick(window.commandLine, Qt::Key_F, Qt::ControlModifier);
  QVERIFY(window.bar->isVisible());
  QTRY_VERIFY(window.bar->edit()->hasFocus());
  QTest::keyClicks(window.bar->edit(), QStringLiteral("dev"));
  QCOMPARE(window.bar->status(), QStringLiteral("1 of 1"));
  QTest::keyClick(window.bar->edit(), Qt::Key_Escape);
  QVERIFY(!window.bar->isVisible());
  // Closing hands the focus back to the pane.
  QTRY_VERIFY(window.pane->hasFocus());
  // Opened again with a selection on one line: that is what it looks for, ready to type over.
  window.pane->setSelection(4, 7);
  QTest::keyClick(window.pane, Qt::Key_F, Qt::ControlModifier);
  QCOMPARE(window.bar->edit()->text(), QStringLiteral("dev"));
  // The whole text is selected, so typing replaces it.
  QCOMPARE(window.bar->edit()->selectedText(), QStringLiteral("dev"));
  // Escape from any of the bar's own controls.
  window.bar->matchCase()->setFocus();
  QTest::keyClick(window.bar->matchCase(), Qt::Key_Escape);
  QVERIFY(!window.bar->isVisible());
}

void TestFindBar::searchesAsYouType() {
  Window window;
  window.pane->appendEntry(
      QStringLiteral("adb start-server\r\n* daemon started successfully\r\nerror: device offline"));
  window.pane->verticalScrollBar()->setValue(0);
  window.bar->open();
  QStringList statuses;
  // For "s" there are 6 matches: two in "adb start-server", four in "daemon started successfully"
  // (1 in started, 3 in successfully) and none in the last line. From "st" on, only "start" and
  // "started" remain.
  for (QChar c : QStringLiteral("start")) {
    QTest::keyClick(window.bar->edit(), c.toLatin1());
    statuses << window.bar->status();
  }
  // Each keystroke restarts at the first match.
  QCOMPARE(statuses, (QStringList{"1 of 6", "1 of 2", "1 of 2", "1 of 2", "1 of 2"}));
  QTest::keyClick(window.bar->edit(), Qt::Key_Return);
  QCOMPARE(window.pane->selectedText(), QStringLiteral("start"));
  // Enter moves to the second match, inside "started", selecting only the typed "start".
  QCOMPARE(window.bar->status(), QStringLiteral("2 of 2"));
  QTest::keyClicks(window.bar->edit(), QStringLiteral("ed"));
  // Extending the needle to "started" leaves one match, and the count restarts at 1.
  QCOMPARE(window.bar->status(), QStringLiteral("1 of 1"));
  QCOMPARE(window.pane->text().lineAtByte(window.bar->current().start), 1);
}

void TestFindBar::countsOutputThatArrivesWhileOpen() {
  Window window;
  window.pane->appendEntry(QStringLiteral("device one"));
  window.bar->open();
  window.bar->edit()->setText(QStringLiteral("device"));
  QCOMPARE(window.bar->status(), QStringLiteral("1 of 1"));
  window.pane->appendEntry(QStringLiteral("device two\ndevice three"));
  // The bar counts appended output with the needle it already has; QTRY polls until both new lines
  // are counted.
  QTRY_COMPARE(window.bar->status(), QStringLiteral("1 of 3"));
  QTest::keyClick(window.bar->edit(), Qt::Key_Return, Qt::ShiftModifier);
  // Going back from the first match wraps to one of the lines that just arrived.
  QCOMPARE(window.bar->status(), QStringLiteral("3 of 3"));
}

void TestFindBar::clearedPaneIsSearchedAfresh() {
  Window window;
  window.pane->appendEntry(QStringLiteral("device one\ndevice two"));
  window.bar->open();
  window.bar->edit()->setText(QStringLiteral("device"));
  QCOMPARE(window.bar->status(), QStringLiteral("1 of 2"));
  window.pane->clearAll();
  // Clearing drops the matches at once, with no wait.
  QCOMPARE(window.bar->status(), QStringLiteral("No matches"));
  window.pane->appendEntry(QStringLiteral("device again"));
  // New output is searched for the same needle without retyping it.
  QTRY_COMPARE(window.bar->status(), QStringLiteral("1 of 1"));
}

QTEST_MAIN(TestFindBar)
#include "tst_find_bar.moc"
