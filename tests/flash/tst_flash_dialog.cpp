// The flash dialog without the flash sequence's waits: its form, the rows, browsing, the stored
// paths, the connection test and the ways out.
#include "flash_dialog_driver.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct RowControls {
  QCheckBox *check;
  QLineEdit *edit;
  QPushButton *browse;
};

RowControls rowControls(int row) {
  switch (row) {
  case 0:
    return {FlashDialog->CheckBox1, FlashDialog->Edit1, FlashDialog->Button1};
  case 1:
    return {FlashDialog->CheckBox2, FlashDialog->Edit2, FlashDialog->Button2};
  default:
    return {FlashDialog->CheckBox3, FlashDialog->Edit3, FlashDialog->Button3};
  }
}

QString const kUserFilter = QStringLiteral("user partition image (ubi)|*.ubi");

} // namespace

Q_DECLARE_METATYPE(messages::Answer)

class TestFlashDialog : public QObject {
  Q_OBJECT

private slots:
  void formAsDesigned();
  void showSendsBootloaderAndResetsRows();
  void tickEnablesRowAndPicksFilter_data();
  void tickEnablesRowAndPicksFilter();
  void browseUsesOwnFilter_data();
  void browseUsesOwnFilter();
  void storedPathsFillEdits_data();
  void storedPathsFillEdits();
  void notConnectedAsksFirst_data();
  void notConnectedAsksFirst();
  void closeBoxSendsNothing();
  void okRebootsAndMarksDisconnected();
};

void TestFlashDialog::formAsDesigned() {
  AppFixture app;
  TFlashDialog *d = FlashDialog;
  QCOMPARE(d->windowTitle(), QStringLiteral("Flash Dialog"));
  QCOMPARE(d->size(), QSize(501, 180));
  QCOMPARE(d->minimumSize(), d->maximumSize());
  QCOMPARE(d->OKBtn->text(), QStringLiteral("OK"));
  QCOMPARE(d->Button4->text(), QStringLiteral("Download"));
  QCOMPARE(d->CheckBox1->text(), QStringLiteral("Boot Partition"));
  QCOMPARE(d->CheckBox2->text(), QStringLiteral("System Partition"));
  QCOMPARE(d->CheckBox3->text(), QStringLiteral("User Partition"));
  for (QPushButton *browse : {d->Button1, d->Button2, d->Button3})
    QCOMPARE(browse->text(), QStringLiteral("..."));
  QVERIFY(d->Button4->isDefault() && !d->OKBtn->isDefault());
  QVERIFY(d->CancelBtn->isHidden());
  for (QCheckBox *check : {d->CheckBox1, d->CheckBox2, d->CheckBox3})
    QVERIFY(!check->isChecked());
  QCOMPARE(d->OpenDialog1.directory, QStringLiteral("./image"));

  // The third row runs browse button, edit, check box.
  QList<QWidget *> expected{d->OKBtn,     d->CancelBtn, d->Button4, d->CheckBox1, d->Edit1, d->Button1,
                            d->CheckBox2, d->Edit2,     d->Button2, d->Button3,   d->Edit3, d->CheckBox3};
  QList<QWidget *> chain{d->OKBtn};
  while (chain.size() < expected.size())
    chain << chain.last()->nextInFocusChain();
  QCOMPARE(chain, expected);
}

void TestFlashDialog::showSendsBootloaderAndResetsRows() {
  AppFixture app;
  FlashDialog->CheckBox1->setChecked(true);
  FlashDialog->Label1->setText(QStringLiteral("flashing boot partition .. done !"));
  runDialog([] {
    QCOMPARE(FlashDialog->Label1->text(), QString());
    QVERIFY(FlashDialog->Edit1->isEnabled() && FlashDialog->Button1->isEnabled());
    for (int row : {1, 2})
      QVERIFY(!rowControls(row).edit->isEnabled() && !rowControls(row).browse->isEnabled());
    // The boxes are applied boot, system, user: the user filter is left.
    QCOMPARE(FlashDialog->OpenDialog1.filter, kUserFilter);
    FlashDialog->Label1->setText(QStringLiteral("left from this show"));
  });
  runDialog([] { QCOMPARE(FlashDialog->Label1->text(), QString()); });
  // Every show sends the device to its bootloader, connected or not.
  QCOMPARE(callsAfterSync(app), QStringList(2, QStringLiteral("reboot bootloader")));
}

void TestFlashDialog::tickEnablesRowAndPicksFilter_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("filter");
  QTest::newRow("boot") << 0 << QStringLiteral("bootloader image (img)|*.img");
  QTest::newRow("system") << 1 << QStringLiteral("system partition image (ubi)|*.ubi");
  QTest::newRow("user") << 2 << kUserFilter;
}

void TestFlashDialog::tickEnablesRowAndPicksFilter() {
  QFETCH(int, row);
  QFETCH(QString, filter);
  AppFixture app;
  runDialog([&] {
    RowControls controls = rowControls(row);
    controls.edit->setText(QStringLiteral("/images/part.img"));
    QTest::mouseClick(controls.check, Qt::LeftButton);
    QVERIFY(controls.edit->isEnabled() && controls.browse->isEnabled());
    QCOMPARE(FlashDialog->OpenDialog1.filter, filter);

    FlashDialog->OpenDialog1.filter.clear();
    QTest::mouseClick(controls.check, Qt::LeftButton);
    QVERIFY(!controls.edit->isEnabled() && !controls.browse->isEnabled());
    QCOMPARE(FlashDialog->OpenDialog1.filter, filter);
    // The path stays, to be saved, though it will not be flashed.
    QCOMPARE(controls.edit->text(), QStringLiteral("/images/part.img"));
  });
}

void TestFlashDialog::browseUsesOwnFilter_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("answer"); // empty: the user cancels
  QTest::newRow("boot chosen") << 0 << QStringLiteral("bootloader image (img)|*.img") << QStringLiteral("/img/b 1.img");
  QTest::newRow("system chosen") << 1 << QStringLiteral("system partition image (ubi)|*.ubi")
                                 << QStringLiteral("/img/system.ubi");
  QTest::newRow("user chosen") << 2 << kUserFilter << QStringLiteral("/img/user.ubi");
  QTest::newRow("boot cancelled") << 0 << QStringLiteral("bootloader image (img)|*.img") << QString();
  QTest::newRow("user cancelled") << 2 << kUserFilter << QString();
}

void TestFlashDialog::browseUsesOwnFilter() {
  QFETCH(int, row);
  QFETCH(QString, filter);
  QFETCH(QString, answer);
  AppFixture app;
  if (!answer.isEmpty())
    app.fileAnswers.push_back(answer);
  runDialog([&] {
    for (int other : {0, 1, 2})
      rowControls(other).check->setChecked(true);
    // Another row's check box was used last; the browse button still asks for its own type.
    rowControls((row + 1) % 3).check->setChecked(false);
    rowControls((row + 1) % 3).check->setChecked(true);
    rowControls(row).edit->setText(QStringLiteral("/old/path.img"));
    QTest::mouseClick(rowControls(row).browse, Qt::LeftButton);
  });
  QCOMPARE(app.fileRequests.size(), 1);
  QCOMPARE(app.fileRequests[0].filter, filter);
  QCOMPARE(app.fileRequests[0].directory, QStringLiteral("./image"));
  QCOMPARE(app.fileRequests[0].kind, filedialogs::Request::Kind::Open);
  QCOMPARE(rowControls(row).edit->text(), answer.isEmpty() ? QStringLiteral("/old/path.img") : answer);
}

void TestFlashDialog::storedPathsFillEdits_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QStringList>("paths");
  QTest::newRow("no file") << QByteArray() << QStringList{"", "", ""};
  QTest::newRow("only boot") << QByteArray("[image]\r\nboot=C:\\img\\boot.img\r\n")
                             << QStringList{"C:\\img\\boot.img", "", ""};
  QTest::newRow("all three") << QByteArray("[application]\nboot=not this\n[image]\nuser=/i/u.ubi\nsystem=/i/my s.ubi\n"
                                           "boot=/i/b.img\n")
                             << QStringList{"/i/b.img", "/i/my s.ubi", "/i/u.ubi"};
}

void TestFlashDialog::storedPathsFillEdits() {
  QFETCH(QByteArray, file);
  QFETCH(QStringList, paths);
  AppFixture app({QStringLiteral("/bin/sh"), false});
  if (!file.isNull()) {
    QFile ini(app.iniFile());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(file);
  }
  app.startWindows();
  QCOMPARE((QStringList{FlashDialog->Edit1->text(), FlashDialog->Edit2->text(), FlashDialog->Edit3->text()}), paths);
}

void TestFlashDialog::notConnectedAsksFirst_data() {
  QTest::addColumn<messages::Answer>("answer");
  QTest::addColumn<bool>("stillOpen");
  QTest::newRow("OK closes the dialog") << messages::Answer::Ok << false;
  QTest::newRow("Cancel keeps it") << messages::Answer::Cancel << true;
}

void TestFlashDialog::notConnectedAsksFirst() {
  QFETCH(messages::Answer, answer);
  QFETCH(bool, stillOpen);
  AppFixture app;
  app.answers.push_back(answer);
  FlashDialog->CheckBox1->setChecked(true);
  FlashDialog->Edit1->setText(app.path(QStringLiteral("boot.img")));
  bool open = false;
  runDialog([&] {
    QVERIFY(app.sync());
    app.clearToolCalls();
    QTest::mouseClick(FlashDialog->Button4, Qt::LeftButton);
    open = FlashDialog->isVisible();
  });
  QCOMPARE(open, stillOpen);
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].text, QStringLiteral("Please Connect First !"));
  QCOMPARE(app.boxes[0].icon, messages::Icon::Information);
  QCOMPARE(app.boxes[0].buttons, messages::Buttons::OkCancel);
  QCOMPARE(callsAfterSync(app), QStringList());
  QCOMPARE(FlashDialog->Label1->text(), QString());
}

void TestFlashDialog::closeBoxSendsNothing() {
  AppFixture app;
  QVERIFY(connectDevice(app));
  runDialog([] { FlashDialog->close(); });
  QCOMPARE(callsAfterSync(app), QStringList{"reboot bootloader"});
  QVERIFY(!Form2->Connect1->isEnabled() && Form2->Disconnect1->isEnabled());
  QCOMPARE(Form2->statusText(), QStringLiteral("Connected"));
}

void TestFlashDialog::okRebootsAndMarksDisconnected() {
  AppFixture app;
  QVERIFY(connectDevice(app));
  int result = runDialog([] { QTest::mouseClick(FlashDialog->OKBtn, Qt::LeftButton); });
  QCOMPARE(result, int(QDialog::Accepted));
  QCOMPARE(callsAfterSync(app), (QStringList{"reboot bootloader", "fastboot reboot"}));
  QVERIFY(Form2->Connect1->isEnabled());
  QVERIFY(!Form2->Disconnect1->isEnabled() && !Form2->Logcat1->isEnabled() && !Form2->DeleteQAapp1->isEnabled());
  QCOMPARE(Form2->statusText(), QStringLiteral("Disconnect"));
  QVERIFY(app.boxes.isEmpty());
}

QTEST_MAIN(TestFlashDialog)
#include "tst_flash_dialog.moc"
