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
  void withoutInterpreterStillEnds();
};

void TestFlashDownload::nothingTickedOnlyChecks() {
  AppFixture app;
  QVERIFY(connectDevice(app));
  // Paths in unticked rows are not flashed.
  FlashDialog->Edit1->setText(app.path(QStringLiteral("boot.img")));
  FlashDialog->Edit3->setText(app.path(QStringLiteral("user.ubi")));
  bool downloadOn = true, okOn = true, closed = true;
  runDialog([&] {
    // Looks in during the check rounds' message processing.
    QTimer::singleShot(1500, FlashDialog, [&] {
      downloadOn = FlashDialog->Button4->isEnabled();
      okOn = FlashDialog->OKBtn->isEnabled();
      FlashDialog->close();
      closed = !FlashDialog->isVisible();
    });
    QTest::mouseClick(FlashDialog->Button4, Qt::LeftButton);
    QVERIFY(FlashDialog->isVisible());
    QVERIFY(FlashDialog->Button4->isEnabled() && FlashDialog->OKBtn->isEnabled());
  });
  QVERIFY2(!downloadOn && !okOn, "Download and OK stay usable during a sequence");
  QVERIFY2(!closed, "the dialog closed under a running sequence");
  QCOMPARE(FlashDialog->Label1->text(), QStringLiteral("checking boot ... done !"));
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
  FlashDialog->Edit1->setText(path);
  runDialog([] {
    QTest::mouseClick(FlashDialog->CheckBox1, Qt::LeftButton);
    QTest::mouseClick(FlashDialog->Button4, Qt::LeftButton);
  });
  // The first wait always runs out; "writing" is handled after it and ends the second.
  QCOMPARE(FlashDialog->Label1->text(), QStringLiteral("flashing boot partition .. done !"));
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
  FlashDialog->Edit1->setText(boot);
  FlashDialog->Edit2->setText(system);
  FlashDialog->Edit3->setText(user);
  runDialog([] {
    for (QCheckBox *check : {FlashDialog->CheckBox3, FlashDialog->CheckBox2, FlashDialog->CheckBox1})
      QTest::mouseClick(check, Qt::LeftButton);
    QTest::mouseClick(FlashDialog->Button4, Qt::LeftButton);
  });
  // The user image goes to the device partition usrfs.
  QCOMPARE(fastbootCalls(app), QStringList(kChecks)
                                   << "fastboot flash boot " + boot << "fastboot flash system " + system
                                   << "fastboot flash usrfs " + user);
  QCOMPARE(FlashDialog->Label1->text(), QStringLiteral("flashing user partition .. done !"));
}

void TestFlashDownload::withoutInterpreterStillEnds() {
  AppFixture app({QStringLiteral("/nonexistent/interpreter"), true});
  QVERIFY(!Form2->WritingEvent);
  // No console can connect; the menu is set as a connection would leave it.
  Form2->Connect1->setEnabled(false);
  Form2->UpdateDeviceMenu();
  runDialog([] { QTest::mouseClick(FlashDialog->Button4, Qt::LeftButton); });
  QCOMPARE(FlashDialog->Label1->text(), QStringLiteral("checking boot ... done !"));
  QVERIFY(app.boxes.isEmpty());
}

QTEST_MAIN(TestFlashDownload)
#include "tst_flash_download.moc"
