// "Download" with the real console and its one-second waits (several seconds per case): the check
// rounds, a successful boot step with each fastboot's wording, and the order of the steps.
#include "flash_dialog_driver.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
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
    for (QCheckBox *check : {app.flash().partitionBoxes[2], app.flash().partitionBoxes[1], app.flash().partitionBoxes[0]})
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

QTEST_MAIN(TestFlashDownload)
#include "tst_flash_download.moc"
