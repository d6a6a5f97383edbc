// "Download" when fastboot never says "writing" for the boot image: ten real one-second rounds, then
// the error box, whose OK stops the sequence and whose Cancel goes on (about fifteen seconds a case).
#include "flash_dialog_driver.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Registers messages::Answer with Qt's meta-type system, which addColumn and QFETCH need before
// the enum can be a test data column.
Q_DECLARE_METATYPE(messages::Answer)

class TestFlashTimeouts : public QObject {
  Q_OBJECT

private slots:
  void bootTimeOut_data();
  void bootTimeOut();
};

// There are two rows, one per answer to the boot error box. After OK, only the boot image is
// flashed and the label stays on the boot line with its dots. After Cancel, system.ubi is flashed
// too and the label ends on "done !".
void TestFlashTimeouts::bootTimeOut_data() {
  QTest::addColumn<messages::Answer>("answer");
  QTest::addColumn<QStringList>("flashed");
  QTest::addColumn<QString>("label");
  QTest::newRow("OK stops") << messages::Answer::Ok << QStringList{"fastboot flash boot boot.img"}
                            << QStringLiteral("flashing boot partition ..........");
  QTest::newRow("Cancel goes on") << messages::Answer::Cancel
                                  << QStringList{"fastboot flash boot boot.img", "fastboot flash system system.ubi"}
                                  << QStringLiteral("flashing system partition . done !");
}

void TestFlashTimeouts::bootTimeOut() {
  QFETCH(messages::Answer, answer);
  QFETCH(QStringList, flashed);
  QFETCH(QString, label);
  AppFixture app;
  app.writeToolFile(QStringLiteral("flash-style-boot"), "silent");
  QVERIFY(connectDevice(app));
  // The answer is queued before the dialog runs, so the error box takes it instead of waiting for
  // a click.
  app.answers.push_back(answer);
  app.settings().images[0] = (imageFile(app, QStringLiteral("boot.img"))).toStdString();
  app.settings().images[1] = (imageFile(app, QStringLiteral("system.ubi"))).toStdString();
  // A ticked row without a path is skipped.
  app.settings().images[2].clear();
  bool open = false;
  runDialog(app, [&] {
    // All three rows are ticked, but row 2 has no image path and is skipped, so it adds neither a
    // fastboot call nor a box.
    for (QCheckBox *check : {app.flash().partitionBoxes[0], app.flash().partitionBoxes[1], app.flash().partitionBoxes[2]})
      check->setChecked(true);
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(waitForSequence(app));
    open = app.flash().isVisible();
  });
  QVERIFY(open);
  // Exactly one box is expected: the boot error. Neither answer may lead to a second message.
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].text, QStringLiteral("flash boot partition Error!"));
  QCOMPARE(app.boxes[0].icon, messages::Icon::Error);
  QCOMPARE(app.boxes[0].buttons, messages::Buttons::OkCancel);
  QCOMPARE(app.flash().progressLabel->text(), label);
  QStringList calls = callsAfterSync(app).filter(QStringLiteral("fastboot flash"));
  // Removing the ini file's folder prefix leaves bare file names, so the calls compare equal to
  // the data column wherever the fixture lives.
  calls.replaceInStrings(QFileInfo(app.iniFile()).absolutePath() + QLatin1Char('/'), QString());
  QCOMPARE(calls, flashed);
  // Whichever way the sequence ends, both buttons must be usable again.
  QVERIFY(app.flash().downloadButton->isEnabled() && app.flash().okButton->isEnabled());
}

QTEST_MAIN(TestFlashTimeouts)
#include "tst_flash_timeouts.moc"
