// Command entry: the console's own words, the shell depth, the history and what reaches the
// interpreter. The interpreter here is a recorder that writes every byte it reads to a file.
#include "testkit/app_fixture.h"

#include "core/console/command_words.h"
#include "core/console/console.h"
#include "mainwindow/console_pane.h"
#include "mainwindow/main_window.h"
#include "ui/cursor_blink.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

namespace {

// Every byte the interpreter receives ends up in input.bin in the working folder.
AppFixture::Options recorder() { return {QStringLiteral("/bin/sh -c 'exec cat > input.bin'"), true}; }

// Rereads input.bin on every poll instead of keeping one handle open, because the recorder may not
// have made the file yet when the wait starts; returns the bytes of the last read, or an empty
// array if the file never opened.
QByteArray received(AppFixture const &app, QByteArray const &expectedEnd) {
  QByteArray bytes;
  // The comparison that follows reports what did arrive.
  (void)QTest::qWaitFor(
      [&] {
        QFile file(app.path(QStringLiteral("input.bin")));
        // A file that cannot be opened yet reads as empty, so the wait goes on instead of ending
        // early.
        bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return bytes.endsWith(expectedEnd);
      },
      3000 * testSlowdown());
  return bytes;
}

// The combo box's items in index order, which the tests expect newest first: typing "echo before",
// "CLS" and "echo after" gives {"echo after", "CLS", "echo before"}.
QStringList history(AppFixture &app) {
  QStringList items;
  for (int i = 0; i < app.main().commandBox->count(); ++i)
    items << app.main().commandBox->itemText(i);
  return items;
}

} // namespace

class TestCommandEntry : public QObject {
  Q_OBJECT

private slots:
  void specialWords_data();
  void specialWords();
  void shellLevelFollowsWhatWasTyped();
  void linesReachTheInterpreterAsTyped_data();
  void linesReachTheInterpreterAsTyped();
  void clsClearsThePane();
  void consoleMenuClearDoesWhatClsDoes();
  void historyKeepsOneEntryPerLine();
  void sendCommandActsAsTyped();
  void unmappableCharacterBecomesDefault();
  void cursorStopsBlinkingWithoutInput();
};

// The word is carried as an int, so QTest needs no registered metatype for the enum; the rows show
// that only an exact line counts, without regard to case, and any blank or extra argument makes it
// Ordinary.
void TestCommandEntry::specialWords_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("word");
  QTest::newRow("cls") << "cls" << int(console::CommandWord::Cls);
  QTest::newRow("Cls") << "Cls" << int(console::CommandWord::Cls);
  QTest::newRow("blank before cls") << " cls" << int(console::CommandWord::Ordinary);
  QTest::newRow("blank after cls") << "cls " << int(console::CommandWord::Ordinary);
  QTest::newRow("exit") << "exit" << int(console::CommandWord::Exit);
  QTest::newRow("sh") << "sh" << int(console::CommandWord::Shell);
  QTest::newRow("adb shell") << "adb shell" << int(console::CommandWord::Shell);
  QTest::newRow("adbtool/adb shell") << "adbtool/adb shell" << int(console::CommandWord::Shell);
  QTest::newRow("shell with a command") << "adbtool/adb shell ls" << int(console::CommandWord::Ordinary);
  // Only "adb shell" and "adbtool/adb shell" with nothing else count as entering a shell; a serial
  // option in between does not.
  QTest::newRow("shell with a serial") << "adb -s 0123 shell" << int(console::CommandWord::Ordinary);
  QTest::newRow("sh with arguments") << "sh -c true" << int(console::CommandWord::Ordinary);
  QTest::newRow("empty") << "" << int(console::CommandWord::Ordinary);
}

void TestCommandEntry::specialWords() {
  QFETCH(QString, line);
  QFETCH(int, word);
  QCOMPARE(int(console::classifyCommand(line)), word);
}

// The level starts at 1 and each shell word adds one and each exit takes one away: "adb shell"
// gives 2, "ADB SHELL" 3, "exit" 2, "Exit" 1.
void TestCommandEntry::shellLevelFollowsWhatWasTyped() {
  AppFixture app(recorder());
  QSignalSpy terminate(&app.console(), &console::Console::exitRequested);
  QList<int> levels;
  for (char const *line : {"adb shell", "ADB SHELL", "exit", "Exit"}) {
    app.type(QString::fromLatin1(line));
    levels << app.console().shellLevel();
  }
  QCOMPARE(levels, (QList<int>{2, 3, 2, 1}));
  QCOMPARE(terminate.size(), 0);
  // At level 1 an EXIT does not go below 1; it asks the program to end instead, once.
  app.type(QStringLiteral("EXIT"));
  QCOMPARE(app.console().shellLevel(), 1);
  QCOMPARE(terminate.size(), 1);
  // Every line was still written, the last EXIT included.
  QCOMPARE(received(app, "EXIT\n"), QByteArray("adb shell\nADB SHELL\nexit\nExit\nEXIT\n"));
}

void TestCommandEntry::linesReachTheInterpreterAsTyped_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("ordinary") << "echo hello" << QByteArray("echo hello\n");
  // " cls " is Ordinary by specialWords, so it reaches the interpreter whole, while a bare "cls"
  // sends only its line end.
  QTest::newRow("blanks kept") << " cls " << QByteArray(" cls \n");
  QTest::newRow("empty line") << "" << QByteArray("\n");
  QTest::newRow("cls sends only the line end") << "cls" << QByteArray("\n");
  // ü is written as its UTF-8 bytes C3 BC.
  QTest::newRow("UTF-8") << QString::fromUtf8("echo Zürich") << QByteArray("echo Z\xC3\xBCrich\n");
}

void TestCommandEntry::linesReachTheInterpreterAsTyped() {
  QFETCH(QString, line);
  QFETCH(QByteArray, bytes);
  AppFixture app(recorder());
  app.type(line);
  QCOMPARE(received(app, bytes), bytes);
}

void TestCommandEntry::clsClearsThePane() {
  // The default interpreter rather than the recorder, so that echo output comes back into the
  // pane; CLS still enters the history although it clears.
  AppFixture app;
  app.type(QStringLiteral("echo before"));
  QVERIFY(app.waitForPane(QStringLiteral("before")));
  app.type(QStringLiteral("CLS"));
  QCOMPARE(app.pane(), QString());
  app.type(QStringLiteral("echo after"));
  QVERIFY(app.waitForPane(QStringLiteral("after")));
  QVERIFY(!app.pane().contains(QStringLiteral("before")));
  QCOMPARE(history(app), (QStringList{"echo after", "CLS", "echo before"}));
}

void TestCommandEntry::consoleMenuClearDoesWhatClsDoes() {
  AppFixture app(recorder());
  // An entry put in the pane directly, not by the interpreter, must be cleared too.
  app.main().pane->appendEntry(QStringLiteral("shown before"));
  app.type(QStringLiteral("echo before"));
  app.main().clearAction->trigger();
  QCOMPARE(app.pane(), QString());
  // Only a line end reaches the interpreter, and nothing enters the history.
  QCOMPARE(received(app, "before\n\n"), QByteArray("echo before\n\n"));
  QCOMPARE(history(app), (QStringList{"echo before"}));
}

void TestCommandEntry::historyKeepsOneEntryPerLine() {
  AppFixture app(recorder());
  for (char const *line : {"dir", "DIR", "ver", "", ""})
    app.type(QString::fromLatin1(line));
  // "DIR" is not added beside "dir", so duplicates are matched without regard to case, and the two
  // empty lines leave one "" entry at the top.
  QCOMPARE(history(app), (QStringList{"", "ver", "dir"}));
  QCOMPARE(app.main().commandBox->currentText(), QString());
  // Lines are written whether or not they were in the history already.
  QCOMPARE(received(app, "ver\n\n\n"), QByteArray("dir\nDIR\nver\n\n\n"));
}

void TestCommandEntry::sendCommandActsAsTyped() {
  AppFixture app(recorder());
  app.send("first");
  app.send("second");
  // "FIRST" is written to the interpreter but does not enter the history again.
  app.send("FIRST");
  QCOMPARE(history(app), (QStringList{"second", "first"}));
  QCOMPARE(app.main().commandBox->currentText(), QString());
  app.send("third");
  QCOMPARE(received(app, "third\n"), QByteArray("first\nsecond\nFIRST\nthird\n"));
}

void TestCommandEntry::unmappableCharacterBecomesDefault() {
  // Text that the system code page cannot hold: a lone surrogate has no UTF-8 form.
  AppFixture app(recorder());
  // 0xD800 is a high surrogate with no low one after it, so it has no UTF-8 form; it arrives as
  // "?".
  app.type(QStringLiteral("echo ") + QChar(0xD800));
  QCOMPARE(received(app, "?\n"), QByteArray("echo ?\n"));
}

// An idle program must not be woken by its own cursor; typing brings the blinking back.
void TestCommandEntry::cursorStopsBlinkingWithoutInput() {
  AppFixture app;
  // The system's value, kept to check that typing and the end of the scope both put it back.
  int const systemFlashTime = QGuiApplication::styleHints()->cursorFlashTime();
  // With a zero system value, blinking and stopped could not be told apart below.
  QVERIFY(systemFlashTime > 0);
  {
    // While this object lives, 100 ms without input sets the flash time to 0; a key press restores
    // the system value and the timeout starts over.
    CursorBlinkTimeout blink(100);
    QVERIFY(QTest::qWaitFor([] { return QGuiApplication::styleHints()->cursorFlashTime() == 0; }, 2000));
    QTest::keyClick(app.main().commandBox->lineEdit(), Qt::Key_A);
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), systemFlashTime);
    QCOMPARE(app.main().commandBox->currentText(), QStringLiteral("a"));
    QVERIFY(QTest::qWaitFor([] { return QGuiApplication::styleHints()->cursorFlashTime() == 0; }, 2000));
  }
  // Destroying the timeout object restores the system value even though it had stopped the
  // blinking.
  QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), systemFlashTime);
}

QTEST_MAIN(TestCommandEntry)
#include "tst_command_entry.moc"
