// The real main window with Wine's cmd.exe behind it: what the interpreter's own commands print
// reaches the pane, EXIT at the outermost level ends the program, and CMD opens a nested level that
// EXIT leaves.
#include "testkit/app_fixture.h"

#include "core/console/console.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <windows.h>

namespace {

bool underWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

class TestCmdConsole : public QObject {
  Q_OBJECT

  // cmd.exe's first start in a fresh Wine prefix takes seconds.
  static int wait() { return 30000; }

private slots:
  void builtinsShowTheirOutput() {
    AppFixture app;
    QFile marker(app.path(QStringLiteral("marker-file.txt")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    app.type(QStringLiteral("ver"));
    QVERIFY2(app.waitForPane(QStringLiteral("Microsoft Windows"), wait()), qPrintable(app.pane()));
    app.type(QStringLiteral("dir"));
    QVERIFY2(app.waitForPane(QStringLiteral("marker-file.txt"), wait()), qPrintable(app.pane()));
    QVERIFY2(app.pane().contains(QStringLiteral("Directory of")), qPrintable(app.pane()));
  }

  void exitEndsTheProgram() {
    AppFixture app;
    QSignalSpy exit(&app.console(), &console::Console::exitRequested);
    app.type(QStringLiteral("ver"));
    QVERIFY2(app.waitForPane(QStringLiteral("Microsoft Windows"), wait()), qPrintable(app.pane()));
    app.type(QStringLiteral("EXIT"));
    QCOMPARE(exit.size(), 1);
  }

  void exitLeavesANestedLevelThenEnds() {
    // Seen under Wine: the nested cmd.exe prints its banner, then never answers the lines that
    // follow on the pipe it inherited (listed in the README).
    if (underWine())
      QSKIP("Wine's nested cmd.exe does not read the console's pipe");
    AppFixture app;
    QSignalSpy exit(&app.console(), &console::Console::exitRequested);
    app.type(QStringLiteral("cmd"));
    QCOMPARE(app.console().shellLevel(), 2);
    app.type(QStringLiteral("echo inner-level"));
    QVERIFY2(app.waitForPane(QStringLiteral("inner-level\r\n"), wait()), qPrintable(app.pane()));
    app.type(QStringLiteral("EXIT"));
    QCOMPARE(app.console().shellLevel(), 1);
    // The outer cmd.exe still answers after the inner one ended.
    QVERIFY(app.sync(wait()));
    QCOMPARE(exit.size(), 0);
    app.type(QStringLiteral("EXIT"));
    QCOMPARE(exit.size(), 1);
  }
};

QTEST_MAIN(TestCmdConsole)
#include "tst_cmd_console.moc"
