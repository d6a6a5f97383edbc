// Stopping what the console's interpreter runs: the real /bin/sh behind the console's own pipes,
// as the main window starts it, and the process-table rules on made-up tables.
#include "testkit/app_fixture.h"

#include "platform/command_control.h"
#include "platform/console_pipe.h"
#include "platform/proc_stat.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>

using platform::CommandStop;
using platform::ProcessEntry;

namespace {

// A /bin/sh started through COMSPEC on the console's pipes, with the console's line end.
class Interpreter {
public:
  Interpreter() {
    qputenv("COMSPEC", "/bin/sh");
    ok_ = platform::createConsolePipes(pipes_).empty() &&
          platform::startInterpreter(pipes_, info_).outcome == platform::InterpreterStart::Outcome::Started;
    platform::closeInterpreterEnds(pipes_);
  }
  ~Interpreter() {
    // The interpreter leads its own process group; what the tests leave running shares it.
    if (info_.processId > 0) {
      ::kill(-static_cast<pid_t>(info_.processId), SIGKILL);
      ::waitpid(static_cast<pid_t>(info_.processId), nullptr, 0);
    }
    platform::closeProgramEnds(pipes_);
  }
  Interpreter(Interpreter const &) = delete;
  Interpreter &operator=(Interpreter const &) = delete;

  bool started() const { return ok_; }
  platform::ProcessInfo const &info() const { return info_; }

  bool send(std::string const &line) {
    std::atomic<bool> stop = false;
    return platform::pipeWriteLine(pipes_.stdinWrite, line, stop) == 0;
  }

  // Runs `line` followed by an echo of a fresh marker and returns what the line printed; a null
  // string when the marker does not come.
  QByteArray ask(std::string const &line) {
    std::string marker = "answer-" + std::to_string(++asked_) + "-end";
    if (!send(line) || !send("echo " + marker))
      return {};
    QByteArray wanted = QByteArray::fromStdString(marker) + '\n';
    bool arrived = QTest::qWaitFor(
        [&] {
          output_ += QByteArray::fromStdString(platform::pipeReadAvailable(pipes_.stdoutRead, 1 << 20));
          return output_.contains(wanted);
        },
        10000 * testSlowdown());
    if (!arrived)
      return {};
    qsizetype end = output_.indexOf(wanted);
    QByteArray answer = output_.left(end);
    output_.remove(0, end + wanted.size());
    return answer;
  }

private:
  platform::ConsolePipes pipes_;
  platform::ProcessInfo info_;
  bool ok_ = false;
  int asked_ = 0;
  QByteArray output_;
};

// Drives a stop as the window's timer does, every 20 ms, and says how it ended and how long it took.
CommandStop::Progress runStop(CommandStop &stop, qint64 &elapsedMs) {
  QElapsedTimer clock;
  clock.start();
  CommandStop::Progress progress;
  while ((progress = stop.advance()) == CommandStop::Progress::Working)
    QTest::qWait(20);
  elapsedMs = clock.elapsed();
  return progress;
}

bool stillRuns(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

// "id/parent/session/started" entries separated by blanks.
std::vector<ProcessEntry> table(QString const &text) {
  std::vector<ProcessEntry> entries;
  for (QString const &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    QStringList f = item.split(QLatin1Char('/'));
    entries.push_back({f[0].toLong(), f[1].toLong(), f[2].toLong(), f[3].toULongLong(), "p" + f[0].toStdString()});
  }
  return entries;
}

QString ids(std::vector<ProcessEntry> const &entries) {
  QStringList list;
  for (ProcessEntry const &entry : entries)
    list << QString::number(entry.id);
  list.sort();
  return list.join(QLatin1Char(' '));
}

} // namespace

class TestCommandControl : public QObject {
  Q_OBJECT

private slots:
  void stopEndsTheCommandAndKeepsTheInterpreter_data();
  void stopEndsTheCommandAndKeepsTheInterpreter();
  void idleInterpreterHasNothingToStop();
  void interpreterTakesStopSignalsAtTheirDefault();
  void ageCountsFromTheCommandsStart();
  void daemonStartedByACommandIsLeftAlone();
  void linesAfterAStopReachTheInterpreter();
  void loopOfTheInterpreterItselfOutlivesTheStop();
  void interpreterKilledFromOutsideHasEnded();
  void commandProcessesFollowTheRules_data();
  void commandProcessesFollowTheRules();
  void procStatLines_data();
  void procStatLines();
};

void TestCommandControl::stopEndsTheCommandAndKeepsTheInterpreter_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<int>("processes"); // how many run once the command is under way

  QTest::newRow("sleep") << "sleep 1000" << 1;
  QTest::newRow("busy loop in a subshell") << "( while :; do :; done )" << 1;
  QTest::newRow("busy loop in a program") << "sh -c 'while :; do :; done'" << 1;
  QTest::newRow("yes to /dev/null") << "yes > /dev/null" << 1;
  QTest::newRow("SIGINT ignored") << "trap '' INT; sleep 1000" << 1;
  QTest::newRow("SIGINT and SIGTERM ignored") << "trap '' INT TERM; sleep 1000" << 1;
  QTest::newRow("pipeline") << "yes | cat > /dev/null" << 2;
  QTest::newRow("script with children") << "sh -c 'sleep 1000 & sleep 1000 & wait'" << 3;
  QTest::newRow("reads the console's input") << "cat > /dev/null" << 1;
  QTest::newRow("stopped by SIGSTOP") << "sh -c 'kill -STOP $$'" << 1;
  QTest::newRow("background job") << "sleep 1000 &" << 1;
  QTest::newRow("left behind by a subshell") << "( sleep 1000 & )" << 1;
}

void TestCommandControl::stopEndsTheCommandAndKeepsTheInterpreter() {
  QFETCH(QString, command);
  QFETCH(int, processes);
  QTemporaryDir folder;
  Interpreter sh;
  QVERIFY(sh.started());
  QByteArray pid = QByteArray::number(qlonglong(sh.info().processId));
  QCOMPARE(sh.ask("cd '" + folder.path().toStdString() + "' && ROVANTA_MARK=kept && echo $$"), pid + '\n');

  QVERIFY(sh.send(command.toStdString()));
  QTRY_VERIFY_WITH_TIMEOUT(platform::runningCommandProcesses(sh.info()).size() >= std::size_t(processes),
                           10000 * testSlowdown());

  CommandStop stop(sh.info());
  QVERIFY(stop.foundCommand());
  qint64 elapsedMs = 0;
  QCOMPARE(runStop(stop, elapsedMs), CommandStop::Progress::Stopped);
  // SIGKILL goes out a second after the start, whatever the command does with the others.
  QVERIFY2(elapsedMs < 2000 * testSlowdown(), qPrintable(QString::number(elapsedMs)));
  QVERIFY(platform::runningCommandProcesses(sh.info()).empty());

  QCOMPARE(sh.ask("echo $$ $ROVANTA_MARK; pwd"), pid + " kept\n" + folder.path().toUtf8() + '\n');
  QVERIFY(!platform::interpreterEnded(sh.info()));
}

void TestCommandControl::idleInterpreterHasNothingToStop() {
  Interpreter sh;
  QVERIFY(sh.started());
  QVERIFY(!sh.ask("true").isNull());
  QVERIFY(platform::runningCommandProcesses(sh.info()).empty());
  CommandStop stop(sh.info());
  QVERIFY(!stop.foundCommand());
  QCOMPARE(stop.advance(), CommandStop::Progress::Stopped);
  QVERIFY(!platform::interpreterEnded(sh.info()));
}

// Started in the background of a script, the program inherits SIGINT and SIGQUIT ignored; its
// interpreter must not pass that on, or a stop's first signal would reach no command.
void TestCommandControl::interpreterTakesStopSignalsAtTheirDefault() {
  auto restore = qScopeGuard([] {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGQUIT, SIG_DFL);
  });
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  Interpreter sh;
  QVERIFY(sh.started());
  QByteArray ignored = sh.ask("sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status");
  QVERIFY(!ignored.isNull());
  quint64 mask = ignored.trimmed().toULongLong(nullptr, 16);
  for (int signal : {SIGINT, SIGQUIT, SIGTERM})
    QVERIFY2(!(mask & (quint64(1) << (signal - 1))), qPrintable(QString::number(signal)));
}

void TestCommandControl::ageCountsFromTheCommandsStart() {
  Interpreter sh;
  QVERIFY(sh.started());
  QVERIFY(sh.send("sleep 1000"));
  QTRY_VERIFY_WITH_TIMEOUT(!platform::runningCommandProcesses(sh.info()).empty(), 10000 * testSlowdown());
  auto age = [&] { return platform::ageOf(platform::runningCommandProcesses(sh.info()).front().started); };
  QVERIFY2(age() < std::chrono::milliseconds(5000 * testSlowdown()), qPrintable(QString::number(age().count())));
  QTRY_VERIFY_WITH_TIMEOUT(age() >= std::chrono::milliseconds(1000), 10000 * testSlowdown());
}

void TestCommandControl::daemonStartedByACommandIsLeftAlone() {
  // setsid(1) in a background job is no group leader, so it starts the session itself and the
  // daemon stays the command's child: only the session tells it apart (as with adb's server).
  Interpreter sh;
  QVERIFY(sh.started());
  QVERIFY(sh.send("sh -c 'setsid sleep 1001 & sleep 1000'"));
  auto findDaemon = [&] {
    for (ProcessEntry const &entry : platform::readProcessTable())
      if (entry.name == "sleep" && entry.sessionId == entry.id)
        for (ProcessEntry const &parent : platform::runningCommandProcesses(sh.info()))
          if (parent.id == entry.parentId)
            return entry.id;
    return 0L;
  };
  long daemon = 0;
  auto endDaemon = qScopeGuard([&] {
    if (daemon > 0)
      ::kill(static_cast<pid_t>(daemon), SIGKILL);
  });
  QTRY_VERIFY_WITH_TIMEOUT((daemon = findDaemon()) != 0 && platform::runningCommandProcesses(sh.info()).size() == 2,
                           10000 * testSlowdown());
  for (ProcessEntry const &entry : platform::runningCommandProcesses(sh.info()))
    QVERIFY(entry.id != daemon);

  CommandStop stop(sh.info());
  qint64 elapsedMs = 0;
  QCOMPARE(runStop(stop, elapsedMs), CommandStop::Progress::Stopped);
  QVERIFY(stillRuns(daemon));
}

void TestCommandControl::linesAfterAStopReachTheInterpreter() {
  // `cat` reads the interpreter's input: once the stop is over, what follows is the interpreter's.
  Interpreter sh;
  QVERIFY(sh.started());
  QVERIFY(sh.send("cat"));
  QTRY_VERIFY_WITH_TIMEOUT(!platform::runningCommandProcesses(sh.info()).empty(), 10000 * testSlowdown());
  // cat copies its input, the line that echoes the marker included.
  QCOMPARE(sh.ask("first"), QByteArray("first\necho "));
  CommandStop stop(sh.info());
  qint64 elapsedMs = 0;
  QCOMPARE(runStop(stop, elapsedMs), CommandStop::Progress::Stopped);
  QCOMPARE(sh.ask("echo one; echo two"), QByteArray("one\ntwo\n"));
}

void TestCommandControl::loopOfTheInterpreterItselfOutlivesTheStop() {
  // Each sleep is ended, but the loop is the interpreter's own and starts the next one: the stop
  // comes to an end (Stopped when it looks between two sleeps, Survivors otherwise) instead of
  // chasing the loop for ever, and the interpreter is left running.
  Interpreter sh;
  QVERIFY(sh.started());
  QVERIFY(sh.send("while :; do sleep 1000; done"));
  QTRY_VERIFY_WITH_TIMEOUT(!platform::runningCommandProcesses(sh.info()).empty(), 10000 * testSlowdown());
  CommandStop stop(sh.info());
  qint64 elapsedMs = 0;
  runStop(stop, elapsedMs);
  QVERIFY2(elapsedMs < (CommandStop::kGiveUpAfter.count() + 1000) * testSlowdown(),
           qPrintable(QString::number(elapsedMs)));
  QVERIFY(!platform::interpreterEnded(sh.info()));
}

void TestCommandControl::interpreterKilledFromOutsideHasEnded() {
  Interpreter sh;
  QVERIFY(sh.started());
  QVERIFY(sh.send("sleep 1000"));
  QTRY_VERIFY_WITH_TIMEOUT(!platform::runningCommandProcesses(sh.info()).empty(), 10000 * testSlowdown());
  QVERIFY(!platform::interpreterEnded(sh.info()));
  ::kill(static_cast<pid_t>(sh.info().processId), SIGKILL);
  QTRY_VERIFY_WITH_TIMEOUT(platform::interpreterEnded(sh.info()), 10000 * testSlowdown());
  // Its orphaned sleep is nobody's command now, and asking twice does not reap the interpreter.
  QVERIFY(platform::runningCommandProcesses(sh.info()).empty());
  QVERIFY(platform::interpreterEnded(sh.info()));
  CommandStop stop(sh.info());
  QVERIFY(!stop.foundCommand());
}

void TestCommandControl::commandProcessesFollowTheRules_data() {
  QTest::addColumn<QString>("interpreter"); // one entry
  QTest::addColumn<QString>("processes");
  QTest::addColumn<QString>("known");
  QTest::addColumn<QString>("expected"); // ids, sorted as text

  auto row = [](char const *name, char const *interpreter, char const *processes, char const *known,
                char const *expected) {
    QTest::newRow(name) << QString::fromLatin1(interpreter) << QString::fromLatin1(processes)
                        << QString::fromLatin1(known) << QString::fromLatin1(expected);
  };
  char const *sh = "100/1/100/50";
  row("waiting for input", sh, "1/0/1/1 99/1/99/40 200/1/200/60", "", "");
  row("children and grandchildren", sh, "101/100/100/51 102/101/100/52 103/102/100/53", "", "101 102 103");
  row("the interpreter is never its own command", sh, "100/1/100/50 101/100/100/51", "100/1/100/50", "101");
  row("a daemon below a command is left with its children", sh, "101/100/100/51 102/101/102/52 103/102/102/53", "",
      "101");
  row("a child of its own session is still the interpreter's", sh, "101/100/101/51 102/101/101/52", "", "101 102");
  row("a reused parent id adopts nobody", sh, "101/100/7/40 102/101/7/45", "", "");
  row("left behind in the interpreter's session", sh, "105/1/100/55 106/105/100/56", "", "105 106");
  row("a known process whose parent has gone, and its child", "100/1/0/50", "107/999/0/57 108/107/0/58 109/999/0/59",
      "107/999/0/57", "107 108");
  row("a known id now held by another process", "100/1/0/50", "107/999/0/80", "107/999/0/57", "");
  row("without sessions only the tree counts", "100/1/0/50", "101/100/0/51 102/101/0/52 103/1/0/53 104/103/0/54", "",
      "101 102");
}

void TestCommandControl::commandProcessesFollowTheRules() {
  QFETCH(QString, interpreter);
  QFETCH(QString, processes);
  QFETCH(QString, known);
  QFETCH(QString, expected);
  QCOMPARE(ids(platform::commandProcesses(table(processes), table(interpreter).front(), table(known))), expected);
}

void TestCommandControl::procStatLines_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("fields"); // "id parent session started state"

  QByteArray const tail = " 0 -1 4194560 95 0 0 0 0 0 0 0 20 0 1 0 8812345 2273280 129 18446744073709551615 1 1 0 0 "
                          "0 0 0 0 0 0 0 0 17 1 0 0 0 0 0\n";
  auto row = [](char const *name, QByteArray const &line, bool valid, char const *entryName, char const *fields) {
    QTest::newRow(name) << line << valid << QString::fromLatin1(entryName) << QString::fromLatin1(fields);
  };
  row("sleep", "4321 (sleep) S 4300 4300 4300" + tail, true, "sleep", "4321 4300 4300 8812345 S");
  row("blanks and parentheses in the name", "77 (a) (b c) R 1 77 77" + tail, true, "a) (b c", "77 1 77 8812345 R");
  row("zombie", "12 (sh) Z 11 11 11" + tail, true, "sh", "12 11 11 8812345 Z");
  row("cut short", "4321 (sleep) S 4300 4300 4300 0 -1", false, "", "");
  row("empty", QByteArray(), false, "", "");
  row("id not a number", "x1 (sleep) S 4300 4300 4300" + tail, false, "", "");
  row("parent not a number", "1 (sleep) S ? 4300 4300" + tail, false, "", "");
}

void TestCommandControl::procStatLines() {
  QFETCH(QByteArray, line);
  QFETCH(bool, valid);
  QFETCH(QString, name);
  QFETCH(QString, fields);
  std::optional<platform::ProcStat> stat = platform::parseProcStat(line.toStdString());
  QCOMPARE(stat.has_value(), valid);
  if (!stat)
    return;
  QCOMPARE(QString::fromStdString(stat->entry.name), name);
  QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5")
               .arg(stat->entry.id)
               .arg(stat->entry.parentId)
               .arg(stat->entry.sessionId)
               .arg(stat->entry.started)
               .arg(QLatin1Char(stat->state)),
           fields);
}

QTEST_MAIN(TestCommandControl)
#include "tst_command_control.moc"
