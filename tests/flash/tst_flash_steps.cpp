// The flash sequence's rounds, steps and command lines, run against a scripted console whose waits
// take no time: when "writing" arrives decides how each step ends.
#include "flash/flash_sequence.h"

#include "platform/tool_names.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <deque>
#include <map>

namespace {

// Plays the window: the word "writing" of a flash line is handled in the processEvents call of the
// round the test names (counted from 1 after the line), as the real console hands output over.
class ScriptedHost : public FlashHost {
public:
  std::map<std::string, int> writingRound; // device partition -> round; missing: never
  std::deque<bool> stopAnswers;            // the error boxes' answers, OK (true) when none is left

  QStringList sent;
  QStringList errors;
  QString label;
  int secondsWaited = 0; // one-second waits that ran out

  void send(std::string const &line) override {
    sent << QString::fromStdString(line);
    signaled_ = false;
    countdown_ = 0;
    for (auto const &[target, round] : writingRound)
      if (line.find(" flash " + target + " ") != std::string::npos)
        countdown_ = round;
  }
  WaitResult waitForWriting(int milliseconds) override {
    if (!signaled_ && milliseconds == kWaitMilliseconds)
      ++secondsWaited;
    return signaled_ ? WaitResult::Signaled : WaitResult::Timeout;
  }
  void processEvents() override {
    if (countdown_ > 0 && --countdown_ == 0)
      signaled_ = true;
  }
  void setProgress(std::string_view text) override { label = QString::fromStdString(std::string(text)); }
  void appendProgress(std::string_view text) override { label += QString::fromStdString(std::string(text)); }
  bool stopAfterError(std::string_view error) override {
    errors << QString::fromStdString(std::string(error));
    if (stopAnswers.empty())
      return true;
    bool stop = stopAnswers.front();
    stopAnswers.pop_front();
    return stop;
  }

private:
  bool signaled_ = false;
  int countdown_ = 0;
};

QString dots(int count) { return QString(count, QLatin1Char('.')); }

QString const kDevices = QStringLiteral("adbtool/fastboot devices");
QString const kChecked = QStringLiteral("checking boot ... done !");

using Images = std::array<ImageChoice, 3>;

} // namespace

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
  void successfulStepLeavesNextWaitShort();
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

void TestFlashSteps::nothingSelectedOnlyChecks() {
  QFETCH(Images, images);
  ScriptedHost host;
  runFlashSequence(host, images);
  QCOMPARE(host.sent, QStringList(3, kDevices));
  QCOMPARE(host.label, kChecked);
  QVERIFY(host.errors.isEmpty());
  // Three check rounds and the three waits before the steps.
  QCOMPARE(host.secondsWaited, 6);
}

void TestFlashSteps::stepEndsByWordOrTimeOut_data() {
  QTest::addColumn<int>("step");
  QTest::addColumn<int>("writingRound"); // 0: never
  QTest::addColumn<QString>("label");
  QTest::addColumn<QStringList>("errors");
  QTest::newRow("boot, first round") << 0 << 1 << QString("flashing boot partition .. done !") << QStringList();
  QTest::newRow("boot, ninth round") << 0 << 9 << QString("flashing boot partition ") + dots(10) + " done !"
                                     << QStringList();
  // No wait follows the last round's message processing; the event is looked at once more.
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
  if (writingRound > 0)
    host.writingRound[std::string(kFlashSteps[std::size_t(step)].target)] = writingRound;
  Images images;
  images[std::size_t(step)] = {true, "/images/part.img"};
  runFlashSequence(host, images);
  QCOMPARE(host.label, label);
  QCOMPARE(host.errors, errors);
  QCOMPARE(host.sent.size(), 4);
}

void TestFlashSteps::timeOutAnswerStopsOrGoesOn_data() {
  QTest::addColumn<bool>("stop");
  QTest::addColumn<QStringList>("sent");
  QTest::addColumn<QString>("label");
  QStringList boot = QStringList(3, kDevices) << "adbtool/fastboot flash boot 'b.img'";
  QTest::newRow("OK stops") << true << boot << QString("flashing boot partition ") + dots(10);
  QTest::newRow("Cancel goes on") << false
                                  << (QStringList(boot) << QString("adbtool/fastboot flash system 's.ubi'")
                                                        << QString("adbtool/fastboot flash usrfs 'u.ubi'"))
                                  << QString("flashing user partition .. done !");
}

void TestFlashSteps::timeOutAnswerStopsOrGoesOn() {
  QFETCH(bool, stop);
  QFETCH(QStringList, sent);
  QFETCH(QString, label);
  ScriptedHost host;
  host.writingRound = {{"system", 1}, {"usrfs", 1}};
  host.stopAnswers = {stop};
  runFlashSequence(host, {{{true, "b.img"}, {true, "s.ubi"}, {true, "u.ubi"}}});
  QCOMPARE(host.sent, sent);
  QCOMPARE(host.errors, QStringList{"flash boot partition Error!"});
  QCOMPARE(host.label, label);
}

void TestFlashSteps::stepsRunBootSystemUser() {
  ScriptedHost host;
  host.writingRound = {{"boot", 1}, {"system", 3}, {"usrfs", 2}};
  runFlashSequence(host, {{{true, "/i/boot.img"}, {true, "/i/system.ubi"}, {true, "/i/user.ubi"}}});
  QCOMPARE(host.sent, QStringList(3, kDevices) << "adbtool/fastboot flash boot '/i/boot.img'"
                                               << "adbtool/fastboot flash system '/i/system.ubi'"
                                               << "adbtool/fastboot flash usrfs '/i/user.ubi'");
  QCOMPARE(host.label, QStringLiteral("flashing user partition ... done !"));
}

void TestFlashSteps::successfulStepLeavesNextWaitShort() {
  ScriptedHost host;
  host.writingRound = {{"boot", 1}};
  runFlashSequence(host, {{{true, "b.img"}, {}, {}}});
  // Check rounds 3, the wait before boot 1, boot's first round 1; the event stays set after it.
  QCOMPARE(host.secondsWaited, 5);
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

void TestFlashSteps::shQuotedPathIsOneLiteralWord() {
  QFETCH(QString, path);
  QProcess sh;
  sh.setWorkingDirectory(QDir::tempPath());
  std::string word = quotedForInterpreter(path.toStdString(), Quoting::Sh);
  // Each word on its own line: a split path shows as more than one line.
  sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "printf '%s\\n' " + QString::fromStdString(word)});
  QVERIFY(sh.waitForFinished(5000));
  QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), path + QLatin1Char('\n'));
  QVERIFY(!QFile::exists(QDir::temp().filePath(QStringLiteral("pwned"))));
}

void TestFlashSteps::cmdQuotedPath_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("word");
  QTest::newRow("blanks") << QString(R"(C:\Users\Jane Doe\boot.img)") << QString(R"("C:\Users\Jane Doe\boot.img")");
  QTest::newRow("shell characters") << QString(R"(C:\img\a&b|c^d(1).img)") << QString(R"("C:\img\a&b|c^d(1).img")");
  // A quote would end the quoted word early and let the rest run as commands.
  QTest::newRow("stray quote") << QString(R"(C:\img\a" & calc & ".img)") << QString(R"("C:\img\a & calc & .img")");
}

void TestFlashSteps::cmdQuotedPath() {
  QFETCH(QString, path);
  QFETCH(QString, word);
  QCOMPARE(QString::fromStdString(quotedForInterpreter(path.toStdString(), Quoting::Cmd)), word);
  QCOMPARE(QString::fromStdString(flashCommandLine(kFlashSteps[0], path.toStdString(), Quoting::Cmd)),
           QString::fromLatin1(platform::kFastboot.data(), qsizetype(platform::kFastboot.size())) + " flash boot " +
               word);
}

QTEST_GUILESS_MAIN(TestFlashSteps)
#include "tst_flash_steps.moc"
