// "Download" with the real console and its one-second waits (several seconds per case): the check
// rounds, a successful boot step with each fastboot's wording, and the order of the steps.
#include "flash_dialog_driver.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

QStringList fastbootCalls(AppFixture &app) { return callsAfterSync(app).filter(QStringLiteral("fastboot ")); }

QStringList const kChecks(3, QStringLiteral("fastboot devices"));

} // namespace

class TestFlashDownload : public QObject {
  Q_OBJECT

private slots:
  void nothingTickedOnlyChecks();
  void bootAloneNeedsTwoRounds_data();
  void bootAloneNeedsTwoRounds();
  void stepsRunBootSystemUser();
  void withoutInterpreterAsksToConnect();
  void failedWriteIsTheStepsError();
  void exitRefusedLeavesFlashingWorking();
  void progressFollowsFastboot();
  void waitingForTheReceiverIsShown();
  void stopAfterThisPartition();
};

void TestFlashDownload::nothingTickedOnlyChecks() {
  AppFixture app;
  QVERIFY(connectDevice(app));
  // Paths in unticked rows are not flashed.
  app.settings().images[0] = (app.path(QStringLiteral("boot.img"))).toStdString();
  app.settings().images[2] = (app.path(QStringLiteral("user.ubi"))).toStdString();
  bool downloadOn = true, okOn = true, closed = true;
  runDialog(app, [&] {
    // Looks in during the check rounds' message processing.
    QTimer::singleShot(1500, &app.flash(), [&] {
      downloadOn = app.flash().downloadButton->isEnabled();
      okOn = app.flash().okButton->isEnabled();
      app.flash().close();
      closed = !app.flash().isVisible();
    });
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(waitForSequence(app));
    QVERIFY(app.flash().isVisible());
    QVERIFY(app.flash().downloadButton->isEnabled() && app.flash().okButton->isEnabled());
  });
  QVERIFY2(!downloadOn && !okOn, "Download and OK stay usable during a sequence");
  QVERIFY2(!closed, "the dialog closed under a running sequence");
  QCOMPARE(app.flash().progressLabel->text(), QStringLiteral("checking boot ... done !"));
  QCOMPARE(fastbootCalls(app), kChecks);
}

void TestFlashDownload::bootAloneNeedsTwoRounds_data() {
  QTest::addColumn<QByteArray>("style");
  QTest::newRow("today's fastboot: Writing 'boot'") << QByteArray("new");
  QTest::newRow("older fastboot: writing 'boot'...") << QByteArray("old");
}

void TestFlashDownload::bootAloneNeedsTwoRounds() {
  QFETCH(QByteArray, style);
  AppFixture app;
  app.writeToolFile(QStringLiteral("flash-style"), style);
  QVERIFY(connectDevice(app));
  // Blanks and shell characters: the interpreter must hand fastboot one word and run nothing of it.
  QString path = imageFile(app, QStringLiteral("my images/Jane's boot $(touch pwned).img"));
  app.settings().images[0] = (path).toStdString();
  runDialog(app, [&] {
    QTest::mouseClick(app.flash().partitionBoxes[0], Qt::LeftButton);
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(waitForSequence(app));
  });
  // The first wait always runs out; "writing" is handled after it and ends the second.
  QCOMPARE(app.flash().progressLabel->text(), QStringLiteral("flashing boot partition . done !"));
  QCOMPARE(fastbootCalls(app), QStringList(kChecks) << "fastboot flash boot " + path);
  QVERIFY(!QFile::exists(app.path(QStringLiteral("pwned"))));
  QVERIFY(app.boxes.isEmpty());
}

void TestFlashDownload::stepsRunBootSystemUser() {
  AppFixture app;
  QVERIFY(connectDevice(app));
  QString boot = imageFile(app, QStringLiteral("image/boot.img"));
  QString system = imageFile(app, QStringLiteral("image/system.ubi"));
  QString user = imageFile(app, QStringLiteral("image/user.ubi"));
  app.settings().images[0] = (boot).toStdString();
  app.settings().images[1] = (system).toStdString();
  app.settings().images[2] = (user).toStdString();
  runDialog(app, [&] {
    for (QCheckBox *check :
         {app.flash().partitionBoxes[2], app.flash().partitionBoxes[1], app.flash().partitionBoxes[0]})
      QTest::mouseClick(check, Qt::LeftButton);
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(waitForSequence(app));
  });
  // The user image goes to the device partition usrfs.
  QCOMPARE(fastbootCalls(app), QStringList(kChecks)
                                   << "fastboot flash boot " + boot << "fastboot flash system " + system
                                   << "fastboot flash usrfs " + user);
  QCOMPARE(app.flash().progressLabel->text(), QStringLiteral("flashing user partition . done !"));
}

void TestFlashDownload::withoutInterpreterAsksToConnect() {
  AppFixture app({QStringLiteral("/nonexistent/interpreter"), true});
  app.answers.push_back(messages::Answer::Cancel);
  runDialog(app, [&] {
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(!app.flash().isFlashing());
  });
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].text, QStringLiteral("Please Connect First !"));
}

// fastboot refuses the write: the step is an error naming fastboot's reason, never " done !", and
// nothing after it is flashed.
void TestFlashDownload::failedWriteIsTheStepsError() {
  AppFixture app;
  app.writeToolFile(QStringLiteral("flash-style-boot"), "failed");
  QVERIFY(connectDevice(app));
  app.settings().images[0] = imageFile(app, QStringLiteral("boot.img")).toStdString();
  app.settings().images[1] = imageFile(app, QStringLiteral("system.ubi")).toStdString();
  runDialog(app, [&] {
    app.flash().partitionBoxes[0]->setChecked(true);
    app.flash().partitionBoxes[1]->setChecked(true);
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(waitForSequence(app));
  });
  QString const reason = QStringLiteral("remote: 'partition table doesn't exist'");
  QCOMPARE(app.flash().progressLabel->text(), QStringLiteral("flashing boot partition . failed: ") + reason);
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].text, QStringLiteral("flash boot partition Error!\r\n") + reason);
  QCOMPARE(fastbootCalls(app).filter(QStringLiteral("flash")).size(), 1);
}

// Exit whose save failed and whose "close without saving?" was answered No leaves the window
// open, and flashing still works afterwards.
void TestFlashDownload::exitRefusedLeavesFlashingWorking() {
  AppFixture app;
  QVERIFY(QDir(QFileInfo(app.iniFile()).path()).mkdir(QFileInfo(app.iniFile()).fileName() + ".new"));
  app.answers = {messages::Answer::No};
  app.main().exitAction->trigger();
  QCOMPARE(app.boxes.size(), 1);
  QVERIFY(QDir(QFileInfo(app.iniFile()).path()).rmdir(QFileInfo(app.iniFile()).fileName() + ".new"));
  QVERIFY(connectDevice(app));
  app.settings().images[0] = imageFile(app, QStringLiteral("boot.img")).toStdString();
  runDialog(app, [&] {
    app.flash().partitionBoxes[0]->setChecked(true);
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(waitForSequence(app));
  });
  QCOMPARE(app.flash().progressLabel->text(), QStringLiteral("flashing boot partition . done !"));
  QCOMPARE(app.boxes.size(), 1);
}

// The bar moves through sending and writing to the end, the line under it says what happens, and
// the end says what was flashed and how long it took.
void TestFlashDownload::progressFollowsFastboot() {
  AppFixture app;
  QVERIFY(connectDevice(app));
  app.settings().images[0] = imageFile(app, QStringLiteral("boot.img")).toStdString();
  QList<int> values;
  QStringList words;
  runDialog(app, [&] {
    QObject::connect(app.flash().progressBar, &QProgressBar::valueChanged, [&](int value) {
      values << value;
      words << app.flash().activityLabel->text();
    });
    app.flash().partitionBoxes[0]->setChecked(true);
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(app.flash().stopButton->isEnabled());
    QVERIFY(waitForSequence(app));
  });
  QCOMPARE(values, (QList<int>{30, 85, 100}));
  QCOMPARE(words, (QStringList{"Sending boot (4 KB)\u2026", "Writing boot\u2026", "Writing boot\u2026"}));
  QVERIFY2(app.flash().activityLabel->text().startsWith(QStringLiteral("Flashed boot (")) &&
               app.flash().activityLabel->text().contains(QStringLiteral("; total ")),
           qPrintable(app.flash().activityLabel->text()));
  QCOMPARE(app.flash().progressBar->accessibleName(), QStringLiteral("Flash progress"));
  QVERIFY(!app.flash().stopButton->isEnabled());
}

// fastboot waits for a receiver in fastboot mode: the dialog says so and counts the time, and the
// error says that none answered.
void TestFlashDownload::waitingForTheReceiverIsShown() {
  AppFixture app;
  app.writeToolFile(QStringLiteral("flash-style"), "waiting");
  QVERIFY(connectDevice(app));
  app.settings().images[0] = imageFile(app, QStringLiteral("boot.img")).toStdString();
  QString seen;
  runDialog(app, [&] {
    app.flash().partitionBoxes[0]->setChecked(true);
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [&] {
          return app.flash().activityLabel->text().contains(QStringLiteral("0:0")) &&
                 app.flash().activityLabel->text() !=
                     QStringLiteral("Waiting for the receiver in fastboot mode\u2026 0:00");
        },
        20000 * testSlowdown()));
    seen = app.flash().activityLabel->text();
    QVERIFY(waitForSequence(app));
  });
  QVERIFY2(seen.startsWith(QStringLiteral("Waiting for the receiver in fastboot mode\u2026 0:0")), qPrintable(seen));
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].text, QStringLiteral("flash boot partition Error!\r\nNo receiver in fastboot mode answered."));
}

// "Stop after this partition" lets the partition under way finish and flashes no other.
void TestFlashDownload::stopAfterThisPartition() {
  AppFixture app;
  app.writeToolFile(QStringLiteral("flash-delay"), "2");
  QVERIFY(connectDevice(app));
  app.settings().images[0] = imageFile(app, QStringLiteral("boot.img")).toStdString();
  app.settings().images[1] = imageFile(app, QStringLiteral("system.ubi")).toStdString();
  runDialog(app, [&] {
    app.flash().partitionBoxes[0]->setChecked(true);
    app.flash().partitionBoxes[1]->setChecked(true);
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(
        QTest::qWaitFor([&] { return app.flash().progressLabel->text().startsWith(QStringLiteral("flashing boot")); },
                        20000 * testSlowdown()));
    QTest::mouseClick(app.flash().stopButton, Qt::LeftButton);
    QVERIFY(waitForSequence(app));
  });
  QVERIFY(app.flash().progressLabel->text().startsWith(QStringLiteral("flashing boot partition .")));
  QVERIFY(app.flash().progressLabel->text().endsWith(QStringLiteral(". done !")));
  QVERIFY2(app.flash().activityLabel->text().startsWith(QStringLiteral("Stopped after this partition. Flashed boot (")),
           qPrintable(app.flash().activityLabel->text()));
  QCOMPARE(fastbootCalls(app).filter(QStringLiteral("flash ")).size(), 1);
}

QTEST_MAIN(TestFlashDownload)
#include "tst_flash_download.moc"
