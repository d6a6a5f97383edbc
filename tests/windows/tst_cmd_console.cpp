// The real main window with Wine's cmd.exe behind it: what the
// interpreter's own commands print reaches the pane, CMD opens a nested level that EXIT leaves, and
// EXIT at the outermost level ends the program.
#include "testkit/app_fixture.h"

#include "core/console.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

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

  void exitLeavesANestedLevelThenEnds() {
    AppFixture app;
    QSignalSpy exit(&app.console(), &Console::exitRequested);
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
