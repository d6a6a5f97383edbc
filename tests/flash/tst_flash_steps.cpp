// The flash sequence's rounds, steps and command lines, run on a device link over a fake console
// whose waits take no time: when "writing" arrives decides how each step ends.
#include "flash/flash_sequence.h"

#include "core/device/device_link.h"

#include "platform/tool_names.h"
#include "testkit/fake_console.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <deque>
#include <map>

namespace {

// Answers are timed by the rounds' dots, not by the clock, so a round can be short.
int const kRoundMs = 10;

// Plays the window and the console: the sequence's lines are recorded, and fastboot's answer to a
// flash line arrives in the round the test names (counted from 1 after the line), so that rounds
// take milliseconds instead of seconds.
class ScriptedHost : public FlashHost {
public:
  // Members are built in declaration order, so console exists before device takes it and device
  // before sequence. Every line the sequence submits to the console is passed to answer().
  ScriptedHost() : device(console), sequence(device, *this, kRoundMs) {
    QObject::connect(&console, &FakeConsole::lineSubmitted, [this](std::string const &line) { answer(line); });
  }

  // The round in which fastboot's reply to a flash line appears, counted from 1. Partitions with
  // no entry never get a reply, so their step runs out of time.
  std::map<std::string, int> writingRound;       // device partition -> round; missing: never
  std::map<std::string, std::string> answerText; // device partition -> what fastboot prints
  // Each timeout box pops the front answer. When the queue is empty the sequence is told to stop.
  std::deque<bool> stopAnswers;                  // the error boxes' answers, OK (true) when none is left
  // The rows as image() reports them: whether each box is ticked, and its path.
  std::array<ImageChoice, 3> images;

  QStringList sent;
  QStringList errors;
  QString label;

  FakeConsole console;
  device::DeviceLink device; // never started: follows no adb server
  FlashSequence sequence;

  // Starts the sequence and waits up to 60 s of event-loop time for it to stop. It returns false
  // if the sequence is still running then.
  bool run() {
    sequence.start();
    return QTest::qWaitFor([this] { return !sequence.isRunning(); }, 60000);
  }

  ImageChoice image(std::size_t index) const override { return images[index]; }
  void setProgress(QString const &text) override { label = text; }
  void appendProgress(QString const &text) override {
    label += text;
    // A round has ended: the answer due in the next one is shown before that round ends.
    if (text == QLatin1String(".") && roundsBefore_ > 0 && --roundsBefore_ == 0)
      showAnswer();
  }
  // Records the timeout's error text, then gives the scripted choice of whether to stop.
  bool stopAfterTimeout(QString const &error) override {
    errors << error;
    if (stopAnswers.empty())
      return true;
    bool stop = stopAnswers.front();
    stopAnswers.pop_front();
    return stop;
  }
  void reportFailure(QString const &error) override { errors << error; }
  void showProgress(int percent, QString const &words) override {
    progress = percent;
    activity = words;
  }

  int progress = 0;
  QString activity;

private:
  // Records every submitted line. A flash line for a partition with a scripted round arms its
  // reply, counting down from that round.
  void answer(std::string const &line) {
    sent << QString::fromStdString(line);
    for (auto const &[target, round] : writingRound)
      if (line.find(" flash " + target + " ") != std::string::npos) {
        // Without scripted text, the reply is today's one-line "Writing 'x'   OKAY" form.
        answer_ = answerText.count(target) ? answerText[target] : "Writing '" + target + "'   OKAY [  0.034s]\n";
        roundsBefore_ = round - 1;
        // Round 1 means the reply is due in the round that has just started, so it is queued at
        // once.
        if (roundsBefore_ == 0)
          showAnswer();
      }
  }

  // From the event loop, as the console shows what it reads: never inside the sequence's own call.
  void showAnswer() {
    // The text is copied when queued, so a later flash line changing answer_ does not alter a
    // reply already on its way.
    QMetaObject::invokeMethod(
        &console, [this, text = answer_] { console.show(text, 1); }, Qt::QueuedConnection);
  }

  std::string answer_;
  int roundsBefore_ = 0; // rounds still to end before the answer
};

QString dots(int count) { return QString(count, QLatin1Char('.')); }

// The check-round line as the fake console receives it, with the tool-name prefix.
QString const kDevices = QStringLiteral("adbtool/fastboot devices");
QString const kChecked = QStringLiteral("checking boot ... done !");

using Images = std::array<ImageChoice, 3>;

} // namespace

// Lets the three-row image array travel through addColumn and QFETCH.
Q_DECLARE_METATYPE(Images)

class TestFlashSteps : public QObject {
  Q_OBJECT

private slots:
  void nothingSelectedOnlyChecks_data();
  void nothingSelectedOnlyChecks();
  void stepEndsByWordOrTimeOut_data();
  void stepEndsByWordOrTimeOut();
  void timeOutAnswerStopsOrGoesOn_data();
  void timeOutAnswerStopsOrGoesOn();
  void stepsRunBootSystemUser();
  void stepResult_data();
  void stepResult();
  void rowsAreReadAtEachStep();
  void shQuotedPathIsOneLiteralWord_data();
  void shQuotedPathIsOneLiteralWord();
  void cmdQuotedPath_data();
  void cmdQuotedPath();
};

void TestFlashSteps::nothingSelectedOnlyChecks_data() {
  QTest::addColumn<Images>("images");
  QTest::newRow("no box ticked") << Images{};
  QTest::newRow("ticked without paths") << Images{{{true, ""}, {true, ""}, {true, ""}}};
  QTest::newRow("paths without ticks") << Images{{{false, "b.img"}, {false, "s.ubi"}, {false, "u.ubi"}}};
}

// With no row both ticked and given a path, only the three check rounds run, with no errors and no
// flash line.
void TestFlashSteps::nothingSelectedOnlyChecks() {
  QFETCH(Images, images);
  ScriptedHost host;
  host.images = images;
  QVERIFY(host.run());
  QCOMPARE(host.sent, QStringList(3, kDevices));
  QCOMPARE(host.label, kChecked);
  QVERIFY(host.errors.isEmpty());
}

void TestFlashSteps::stepEndsByWordOrTimeOut_data() {
  QTest::addColumn<int>("step");
  QTest::addColumn<int>("writingRound"); // 0: never
  QTest::addColumn<QString>("label");
  QTest::addColumn<QStringList>("errors");
  // Boot waits at most 10 rounds, and system and user 30 each. A reply in the last round still
  // ends with " done !", while no reply leaves only the dots and one error.
  QTest::newRow("boot, first round") << 0 << 1 << QString("flashing boot partition . done !") << QStringList();
  QTest::newRow("boot, ninth round") << 0 << 9 << QString("flashing boot partition ") + dots(9) + " done !"
                                     << QStringList();
  QTest::newRow("boot, last round") << 0 << 10 << QString("flashing boot partition ") + dots(10) + " done !"
                                    << QStringList();
  QTest::newRow("boot, never") << 0 << 0 << QString("flashing boot partition ") + dots(10)
                               << QStringList{"flash boot partition Error!"};
  QTest::newRow("system, last round") << 1 << 30 << QString("flashing system partition ") + dots(30) + " done !"
                                      << QStringList();
  QTest::newRow("system, never") << 1 << 0 << QString("flashing system partition ") + dots(30)
                                 << QStringList{"flash system partition Error!"};
  QTest::newRow("user, never") << 2 << 0 << QString("flashing user partition ") + dots(30)
                               << QStringList{"flash user partition Error!"};
}

void TestFlashSteps::stepEndsByWordOrTimeOut() {
  QFETCH(int, step);
  QFETCH(int, writingRound);
  QFETCH(QString, label);
  QFETCH(QStringList, errors);
  ScriptedHost host;
  // The map is keyed by the device partition taken from kFlashSteps, since the user step's target
  // is usrfs, not user.
  if (writingRound > 0)
    host.writingRound[std::string(kFlashSteps[std::size_t(step)].target)] = writingRound;
  host.images[std::size_t(step)] = {true, "/images/part.img"};
  QVERIFY(host.run());
  QCOMPARE(host.label, label);
  QCOMPARE(host.errors, errors);
  // Three check lines plus the single ticked step's flash line.
  QCOMPARE(host.sent.size(), 4);
}

void TestFlashSteps::timeOutAnswerStopsOrGoesOn_data() {
  QTest::addColumn<bool>("stop");
  QTest::addColumn<QStringList>("sent");
  QTest::addColumn<QString>("label");
  // Boot has no scripted reply, so its step times out after 10 rounds and raises the one error
  // box.
  QStringList boot = QStringList(3, kDevices) << "adbtool/fastboot flash boot 'b.img'";
  QTest::newRow("OK stops") << true << boot << QString("flashing boot partition ") + dots(10);
  // Cancel lets the sequence go on to system and user, which both reply in round 1.
  QTest::newRow("Cancel goes on") << false
                                  << (QStringList(boot) << QString("adbtool/fastboot flash system 's.ubi'")
                                                        << QString("adbtool/fastboot flash usrfs 'u.ubi'"))
                                  << QString("flashing user partition . done !");
}

void TestFlashSteps::timeOutAnswerStopsOrGoesOn() {
  QFETCH(bool, stop);
  QFETCH(QStringList, sent);
  QFETCH(QString, label);
  ScriptedHost host;
  // Boot is left out of the map on purpose so that its step times out.
  host.writingRound = {{"system", 1}, {"usrfs", 1}};
  host.stopAnswers = {stop};
  host.images = {{{true, "b.img"}, {true, "s.ubi"}, {true, "u.ubi"}}};
  QVERIFY(host.run());
  QCOMPARE(host.sent, sent);
  QCOMPARE(host.errors, QStringList{"flash boot partition Error!"});
  QCOMPARE(host.label, label);
}

void TestFlashSteps::stepsRunBootSystemUser() {
  ScriptedHost host;
  // Each partition replies in a different round. The final label shows user's two dots, and the
  // order of sent lines proves boot, system, user.
  host.writingRound = {{"boot", 1}, {"system", 3}, {"usrfs", 2}};
  host.images = {{{true, "/i/boot.img"}, {true, "/i/system.ubi"}, {true, "/i/user.ubi"}}};
  QVERIFY(host.run());
  QCOMPARE(host.sent, QStringList(3, kDevices) << "adbtool/fastboot flash boot '/i/boot.img'"
                                               << "adbtool/fastboot flash system '/i/system.ubi'"
                                               << "adbtool/fastboot flash usrfs '/i/user.ubi'");
  QCOMPARE(host.label, QStringLiteral("flashing user partition .. done !"));
}

void TestFlashSteps::stepResult_data() {
  QTest::addColumn<QByteArray>("answer");
  QTest::addColumn<QString>("label");
  QTest::addColumn<QStringList>("errors");
  // Two flash lines mean boot succeeded and system followed. One means the failure stopped the
  // sequence after boot.
  QTest::addColumn<int>("flashLines");
  QTest::newRow("today's OKAY") << QByteArray("Writing 'boot'   OKAY [  0.034s]\n")
                                << "flashing boot partition . done !" << QStringList() << 2;
  QTest::newRow("old tools: OKAY on the next line")
      << QByteArray("writing 'boot'...\nOKAY [  0.034s]\n") << "flashing boot partition . done !" << QStringList() << 2;
  // Old tools may print no verdict: after all 10 rounds without FAILED, the step still counts as
  // done.
  QTest::newRow("old tools: no verdict before the step's end")
      << QByteArray("writing 'boot'...\n") << QString("flashing boot partition ") + dots(10) + " done !"
      << QStringList() << 2;
  QTest::newRow("FAILED after the write")
      << QByteArray("Writing 'boot'   FAILED (remote: 'partition table doesn't exist')\n")
      << "flashing boot partition . failed: remote: 'partition table doesn't exist'"
      << QStringList{"flash boot partition Error!\r\nremote: 'partition table doesn't exist'"} << 1;
  QTest::newRow("FAILED on the next line")
      << QByteArray("writing 'boot'...\nFAILED (Write to device failed (No such device))\n")
      << "flashing boot partition . failed: Write to device failed (No such device)"
      << QStringList{"flash boot partition Error!\r\nWrite to device failed (No such device)"} << 1;
  QTest::newRow("fastboot gives up")
      << QByteArray("fastboot: error: Command write failed (No such device)\n")
      << "flashing boot partition . failed: Command write failed (No such device)"
      << QStringList{"flash boot partition Error!\r\nCommand write failed (No such device)"} << 1;
}

// A step succeeds on fastboot's OKAY after the write, or for old tools on no FAILED before its
// end; a failure is the step's error with fastboot's reason, and nothing more is flashed.
void TestFlashSteps::stepResult() {
  QFETCH(QByteArray, answer);
  QFETCH(QString, label);
  QFETCH(QStringList, errors);
  QFETCH(int, flashLines);
  ScriptedHost host;
  host.writingRound = {{"boot", 1}, {"system", 1}};
  host.answerText = {{"boot", answer.toStdString()}};
  host.images = {{{true, "b.img"}, {true, "s.ubi"}, {}}};
  QVERIFY(host.run());
  QCOMPARE(host.errors, errors);
  QCOMPARE(host.sent.filter(QStringLiteral(" flash ")).size(), flashLines);
  // The label is checked only on failure, because after a success it has moved on to the system
  // step.
  if (flashLines == 1)
    QCOMPARE(host.label, label);
}

// The rows are read as each step begins: a box unticked while the sequence runs is left out.
void TestFlashSteps::rowsAreReadAtEachStep() {
  ScriptedHost host;
  // Boot replies in round 2, which gives the sequence time between sending boot's line and
  // starting the system step.
  host.writingRound = {{"boot", 2}, {"system", 1}};
  host.images = {{{true, "b.img"}, {true, "s.ubi"}, {}}};
  // A second handler on the same signal unticks system as soon as boot's flash line is sent,
  // before the system step reads its row.
  QObject::connect(&host.console, &FakeConsole::lineSubmitted, [&](std::string const &line) {
    if (line.find(" flash boot ") != std::string::npos)
      host.images[1].ticked = false;
  });
  QVERIFY(host.run());
  QCOMPARE(host.sent.filter(QStringLiteral(" flash ")), QStringList{"adbtool/fastboot flash boot 'b.img'"});
}

void TestFlashSteps::shQuotedPathIsOneLiteralWord_data() {
  QTest::addColumn<QString>("path");
  QTest::newRow("plain") << QString("/home/tech/image/boot.img");
  QTest::newRow("blanks") << QString("/home/tech/my images/boot 2.img");
  QTest::newRow("single quotes") << QString("/home/tech/Jane's 'boot'.img");
  QTest::newRow("command substitution") << QString("/tmp/$(touch pwned)`touch pwned`.img");
  QTest::newRow("separators and globs") << QString("/tmp/a;b&c|d>e<f *?[x] ~ $HOME \\ \"q\".img");
  QTest::newRow("quoted name") << QString("'x'");
}

// A real /bin/sh prints the quoted word one word per line. The output must equal the path exactly,
// and the marker file must not appear.
void TestFlashSteps::shQuotedPathIsOneLiteralWord() {
  QFETCH(QString, path);
  QProcess sh;
  // The working directory is the temp directory, so any command run from the path would create its
  // file where the final check looks.
  sh.setWorkingDirectory(QDir::tempPath());
  std::string word = platform::quotedWord(path.toStdString(), platform::Quoting::Sh);
  // Each word on its own line: a split path shows as more than one line.
  sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "printf '%s\\n' " + QString::fromStdString(word)});
  QVERIFY(sh.waitForFinished(5000));
  QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), path + QLatin1Char('\n'));
  QVERIFY(!QFile::exists(QDir::temp().filePath(QStringLiteral("pwned"))));
}

void TestFlashSteps::cmdQuotedPath_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("word");
  // For cmd the path is wrapped in double quotes. Blanks and &, |, ^ or parentheses stay literal
  // inside them.
  QTest::newRow("blanks") << QString(R"(C:\Users\Jane Doe\boot.img)") << QString(R"("C:\Users\Jane Doe\boot.img")");
  QTest::newRow("shell characters") << QString(R"(C:\img\a&b|c^d(1).img)") << QString(R"("C:\img\a&b|c^d(1).img")");
  // A quote would end the quoted word early and let the rest run as commands.
  QTest::newRow("stray quote") << QString(R"(C:\img\a" & calc & ".img)") << QString(R"("C:\img\a & calc & .img")");
}

void TestFlashSteps::cmdQuotedPath() {
  QFETCH(QString, path);
  QFETCH(QString, word);
  QCOMPARE(QString::fromStdString(platform::quotedWord(path.toStdString(), platform::Quoting::Cmd)), word);
  // The flash arguments are "flash", the step's target and the quoted path, joined by spaces.
  QCOMPARE(QString::fromStdString(flashArguments(kFlashSteps[0], path.toStdString(), platform::Quoting::Cmd)),
           "flash boot " + word);
}

// Runs every test slot inside a Qt application, which the event loop and timers of the sequence
// need.
QTEST_MAIN(TestFlashSteps)
#include "tst_flash_steps.moc"
