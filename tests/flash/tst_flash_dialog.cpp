// The flash dialog without the flash sequence's waits: its form, the rows, browsing, the stored
// paths, the connection test and the ways out.
#include "flash_dialog_driver.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace {

// Bundles one row's check box, path edit and browse button so that data-driven tests can address
// rows 0 to 2 the same way. The pointers belong to the dialog that AppFixture holds.
struct RowControls {
  QCheckBox *check;
  QLineEdit *edit;
  QPushButton *browse;
};

// Maps a row index onto the three parallel arrays. Any index other than 0 or 1 falls to row 2, so
// callers keep it in range themselves, as with (row + 1) % 3: row 2 gives 0.
RowControls rowControls(AppFixture &app, int row) {
  switch (row) {
  case 0:
    return {app.flash().partitionBoxes[0], app.flash().imageEdits[0], app.flash().browseButtons[0]};
  case 1:
    return {app.flash().partitionBoxes[1], app.flash().imageEdits[1], app.flash().browseButtons[1]};
  default:
    return {app.flash().partitionBoxes[2], app.flash().imageEdits[2], app.flash().browseButtons[2]};
  }
}

// The "label|pattern" filter of the user row. It is shared because the show test expects it to be
// the filter left once all three boxes have been applied in order.
QString const kUserFilter = QStringLiteral("user partition image (ubi)|*.ubi");

} // namespace

// Registers the enum with Qt's meta-type system, so that QTest::addColumn<messages::Answer> and
// QFETCH can carry it as test data.
Q_DECLARE_METATYPE(messages::Answer)

class TestFlashDialog : public QObject {
  Q_OBJECT

private slots:
  void formAsDesigned();
  void showSendsBootloaderAndResetsRows();
  // QtTest runs each slot once per QTest::newRow added by its matching _data slot, with QFETCH
  // reading that row's columns.
  void tickEnablesRowAndPicksFilter_data();
  void tickEnablesRowAndPicksFilter();
  void browseUsesOwnFilter_data();
  void browseUsesOwnFilter();
  void storedPathsFillEdits_data();
  void storedPathsFillEdits();
  void notConnectedAsksFirst_data();
  void notConnectedAsksFirst();
  void closeBoxSendsNothing();
  void badImageIsNamedBeforeAnythingIsSent_data();
  void badImageIsNamedBeforeAnythingIsSent();
  void okRebootsAndMarksDisconnected();
};

// Checks the freshly built dialog: its texts, its default and hidden buttons, its unticked boxes,
// the chooser's start directory and the tab order.
void TestFlashDialog::formAsDesigned() {
  AppFixture app;
  FlashDialog *d = &app.flash();
  QCOMPARE(d->windowTitle(), QStringLiteral("Flash Dialog"));
  // Laid out by its layout, not at a fixed size: it may grow (tst_dialog_layouts checks the fit).
  QVERIFY(d->layout());
  // A maximum wider than the minimum size hint shows that the width is not pinned to one fixed
  // value.
  QVERIFY(d->maximumSize().width() > d->minimumSizeHint().width());
  QCOMPARE(d->okButton->text(), QStringLiteral("OK"));
  QCOMPARE(d->downloadButton->text(), QStringLiteral("Download"));
  QCOMPARE(d->partitionBoxes[0]->text(), QStringLiteral("Boot Partition"));
  QCOMPARE(d->partitionBoxes[1]->text(), QStringLiteral("System Partition"));
  QCOMPARE(d->partitionBoxes[2]->text(), QStringLiteral("User Partition"));
  for (QPushButton *browse : {d->browseButtons[0], d->browseButtons[1], d->browseButtons[2]})
    QCOMPARE(browse->text(), QStringLiteral("..."));
  // With Download as the default button, Enter in the dialog presses Download rather than OK.
  QVERIFY(d->downloadButton->isDefault() && !d->okButton->isDefault());
  QVERIFY(d->cancelButton->isHidden());
  for (QCheckBox *check : {d->partitionBoxes[0], d->partitionBoxes[1], d->partitionBoxes[2]})
    QVERIFY(!check->isChecked());
  QCOMPARE(d->imageChooser.directory, QStringLiteral("./image"));

  // The third row runs browse button, edit, check box.
  QList<QWidget *> expected{d->okButton,         d->cancelButton,     d->downloadButton,    d->partitionBoxes[0],
                            d->imageEdits[0],    d->browseButtons[0], d->partitionBoxes[1], d->imageEdits[1],
                            d->browseButtons[1], d->browseButtons[2], d->imageEdits[2],     d->partitionBoxes[2]};
  // Walks nextInFocusChain from OK until the walk has as many widgets as expected. Comparing the
  // two lists then checks the tab order widget by widget, including the third row's reversed
  // order.
  QList<QWidget *> chain{d->okButton};
  while (chain.size() < expected.size())
    chain << chain.last()->nextInFocusChain();
  QCOMPARE(chain, expected);
}

// State left from earlier use (a ticked boot box, an old progress text) must be handled by
// showing: the text is cleared and each row is enabled to match its box.
void TestFlashDialog::showSendsBootloaderAndResetsRows() {
  AppFixture app;
  app.flash().partitionBoxes[0]->setChecked(true);
  app.flash().progressLabel->setText(QStringLiteral("flashing boot partition . done !"));
  // The lambda's checks run while the dialog is shown. Anything it changes carries over into the
  // next runDialog call on the same fixture.
  runDialog(app, [&] {
    QCOMPARE(app.flash().progressLabel->text(), QString());
    // Row 0 stays usable because its box was ticked before the show. Rows 1 and 2 are unticked, so
    // their edits and browse buttons are off.
    QVERIFY(app.flash().imageEdits[0]->isEnabled() && app.flash().browseButtons[0]->isEnabled());
    for (int row : {1, 2})
      QVERIFY(!rowControls(app, row).edit->isEnabled() && !rowControls(app, row).browse->isEnabled());
    // The boxes are applied boot, system, user: the user filter is left.
    QCOMPARE(app.flash().imageChooser.filter, kUserFilter);
    // Text set during the first show proves that the second show clears the label again, not just
    // the fixture's first state.
    app.flash().progressLabel->setText(QStringLiteral("left from this show"));
  });
  // The second show. Both shows count in the two bootloader reboots checked below.
  runDialog(app, [&] { QCOMPARE(app.flash().progressLabel->text(), QString()); });
  // Every show sends the device to its bootloader, connected or not.
  QCOMPARE(callsAfterSync(app), QStringList(2, QStringLiteral("reboot bootloader")));
}

// Each row with the file filter that ticking or unticking its box must select.
void TestFlashDialog::tickEnablesRowAndPicksFilter_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("filter");
  QTest::newRow("boot") << 0 << QStringLiteral("bootloader image (img)|*.img");
  QTest::newRow("system") << 1 << QStringLiteral("system partition image (ubi)|*.ubi");
  QTest::newRow("user") << 2 << kUserFilter;
}

// Ticking a row enables its edit and browse button and sets the chooser filter. Unticking disables
// them and sets the same filter again.
void TestFlashDialog::tickEnablesRowAndPicksFilter() {
  QFETCH(int, row);
  QFETCH(QString, filter);
  AppFixture app;
  runDialog(app, [&] {
    RowControls controls = rowControls(app, row);
    // The path is set before the tick, so that the untick below can be shown to leave it in place.
    controls.edit->setText(QStringLiteral("/images/part.img"));
    QTest::mouseClick(controls.check, Qt::LeftButton);
    QVERIFY(controls.edit->isEnabled() && controls.browse->isEnabled());
    QCOMPARE(app.flash().imageChooser.filter, filter);

    // Clearing the filter first means the next compare can only pass if the untick itself wrote
    // the row's filter, not because the tick's value was left over.
    app.flash().imageChooser.filter.clear();
    QTest::mouseClick(controls.check, Qt::LeftButton);
    QVERIFY(!controls.edit->isEnabled() && !controls.browse->isEnabled());
    QCOMPARE(app.flash().imageChooser.filter, filter);
    // The path stays, to be saved, though it will not be flashed.
    QCOMPARE(controls.edit->text(), QStringLiteral("/images/part.img"));
  });
}

// A row without an answer queues nothing for the file dialog, which the test treats as the user
// cancelling.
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

// Browsing must ask for an Open file in "./image" with the browsed row's own filter. The edit
// takes the chosen path, or keeps its old one on cancel.
void TestFlashDialog::browseUsesOwnFilter() {
  QFETCH(int, row);
  QFETCH(QString, filter);
  QFETCH(QString, answer);
  AppFixture app;
  // An empty answer queues nothing, so the fixture's file dialog has no path to return.
  if (!answer.isEmpty())
    app.fileAnswers.push_back(answer);
  runDialog(app, [&] {
    for (int other : {0, 1, 2})
      rowControls(app, other).check->setChecked(true);
    // Another row's check box was used last; the browse button still asks for its own type.
    rowControls(app, (row + 1) % 3).check->setChecked(false);
    rowControls(app, (row + 1) % 3).check->setChecked(true);
    rowControls(app, row).edit->setText(QStringLiteral("/old/path.img"));
    QTest::mouseClick(rowControls(app, row).browse, Qt::LeftButton);
  });
  // Exactly one file dialog was asked for, so the checks below look at the browse click's own
  // request.
  QCOMPARE(app.fileRequests.size(), 1);
  QCOMPARE(app.fileRequests[0].filter, filter);
  QCOMPARE(app.fileRequests[0].directory, QStringLiteral("./image"));
  QCOMPARE(app.fileRequests[0].kind, filedialogs::Request::Kind::Open);
  // On cancel the earlier "/old/path.img" must survive untouched.
  QCOMPARE(rowControls(app, row).edit->text(), answer.isEmpty() ? QStringLiteral("/old/path.img") : answer);
}

// A null QByteArray means no ini file is written at all. "only boot" uses CRLF line ends and a
// Windows path. "all three" lists the keys out of order and puts a decoy boot key under
// [application], which must not be read.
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
  // The windows are not started yet, so that the ini file can be in place before they read it;
  // app.startWindows() follows.
  AppFixture app({.startWindows = false});
  // isNull, not isEmpty, tells the "no file" row apart, so that row leaves no file on disk.
  if (!file.isNull()) {
    QFile ini(app.iniFile());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(file);
  }
  app.startWindows();
  QStringList shown;
  runDialog(app, [&] {
    // Reads the edits in row order (boot, system, user) to match the order of the paths column.
    for (QLineEdit *edit : app.flash().imageEdits)
      shown << edit->text();
  });
  QCOMPARE(shown, paths);
}

// Which message-box answer is given, and whether the dialog must still be visible afterwards.
void TestFlashDialog::notConnectedAsksFirst_data() {
  QTest::addColumn<messages::Answer>("answer");
  QTest::addColumn<bool>("stillOpen");
  QTest::newRow("OK closes the dialog") << messages::Answer::Ok << false;
  QTest::newRow("Cancel keeps it") << messages::Answer::Cancel << true;
}

// No device is connected here, so Download must ask for a connection first and send nothing,
// whatever the answer is.
void TestFlashDialog::notConnectedAsksFirst() {
  QFETCH(messages::Answer, answer);
  QFETCH(bool, stillOpen);
  AppFixture app;
  // Queued for the single box that Download raises. OK closes the dialog, Cancel keeps it.
  app.answers.push_back(answer);
  app.flash().partitionBoxes[0]->setChecked(true);
  app.flash().imageEdits[0]->setText(app.path(QStringLiteral("boot.img")));
  bool open = false;
  runDialog(app, [&] {
    // Syncing and then clearing drops the show's bootloader reboot, so the empty list compared
    // below holds only what Download sent.
    QVERIFY(app.sync());
    app.clearToolCalls();
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(waitForSequence(app));
    open = app.flash().isVisible();
  });
  QCOMPARE(open, stillOpen);
  // One box of type Information with OK and Cancel, and neither the tool nor the progress label is
  // touched.
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].text, QStringLiteral("Please Connect First !"));
  QCOMPARE(app.boxes[0].icon, messages::Icon::Information);
  QCOMPARE(app.boxes[0].buttons, messages::Buttons::OkCancel);
  QCOMPARE(callsAfterSync(app), QStringList());
  QCOMPARE(app.flash().progressLabel->text(), QString());
}

// The bad image's row and kind, and the sentence the error box must end with. The "missing" kind
// creates nothing at the path.
void TestFlashDialog::badImageIsNamedBeforeAnythingIsSent_data() {
  QTest::addColumn<int>("row");      // the partition with the bad image; boot's is good otherwise
  QTest::addColumn<QString>("kind"); // what the bad image is
  QTest::addColumn<QString>("says"); // what the box says after the image's name
  QTest::newRow("empty boot image") << 0 << "empty"
                                    << " is empty (0 bytes).";
  QTest::newRow("missing system image") << 1 << "missing"
                                        << " does not exist.";
  QTest::newRow("user image that is a folder") << 2 << "folder"
                                               << " is a folder, not a file.";
#ifdef Q_OS_UNIX
  QTest::newRow("user image that is a FIFO") << 2 << "fifo"
                                             << " is a FIFO, not a file.";
#endif
}

// A bad image in any ticked row must be reported by its partition name and path before any
// fastboot line is sent, the good boot image included.
void TestFlashDialog::badImageIsNamedBeforeAnythingIsSent() {
  QFETCH(int, row);
  QFETCH(QString, kind);
  QFETCH(QString, says);
  AppFixture app;
  // The device is connected, so the not-connected box cannot be the one raised.
  QVERIFY(connectDevice(app));
  char const *names[] = {"boot", "system", "user"};
  QString const bad = app.path(QStringLiteral("bad.img"));
  if (kind == QLatin1String("empty"))
    QVERIFY(QFile(bad).open(QIODevice::WriteOnly));
  else if (kind == QLatin1String("folder"))
    QVERIFY(QDir().mkdir(bad));
  else if (kind == QLatin1String("fifo"))
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {bad}), 0);
  runDialog(app, [&] {
    QVERIFY(app.sync());
    app.clearToolCalls();
    app.flash().partitionBoxes[0]->setChecked(true);
    // Row 0 first gets a good boot image. When the bad row is 0, the next two lines replace it
    // with the bad path.
    app.flash().imageEdits[0]->setText(imageFile(app, QStringLiteral("boot.img")));
    app.flash().partitionBoxes[std::size_t(row)]->setChecked(true);
    app.flash().imageEdits[std::size_t(row)]->setText(bad);
    QTest::mouseClick(app.flash().downloadButton, Qt::LeftButton);
    QVERIFY(waitForSequence(app));
  });
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].icon, messages::Icon::Error);
  // For example, the "missing system image" row expects: The system image "<path>" does not exist.
  // then a blank line and "Nothing was flashed."
  QCOMPARE(app.boxes[0].text, QStringLiteral("The %1 image \"%2\"").arg(QLatin1String(names[row]), bad) + says +
                                  QStringLiteral("\n\nNothing was flashed."));
  // Not even the good boot image, nor the check rounds' "fastboot devices".
  QCOMPARE(callsAfterSync(app), QStringList());
  QCOMPARE(app.flash().progressLabel->text(), QString());
}

// Closing the window counts only the show's bootloader reboot and leaves the main window in its
// connected state.
void TestFlashDialog::closeBoxSendsNothing() {
  AppFixture app;
  QVERIFY(connectDevice(app));
  runDialog(app, [&] { app.flash().close(); });
  QCOMPARE(callsAfterSync(app), QStringList{"reboot bootloader"});
  QVERIFY(!app.main().connectAction->isEnabled() && app.main().disconnectAction->isEnabled());
  QCOMPARE(app.main().statusText(), QStringLiteral("Connected"));
}

// OK accepts the dialog, sends "fastboot reboot" after the show's reboot and puts the main window
// into its disconnected state.
void TestFlashDialog::okRebootsAndMarksDisconnected() {
  AppFixture app;
  QVERIFY(connectDevice(app));
  int result = runDialog(app, [&] { QTest::mouseClick(app.flash().okButton, Qt::LeftButton); });
  QCOMPARE(result, int(QDialog::Accepted));
  QCOMPARE(callsAfterSync(app), (QStringList{"reboot bootloader", "fastboot reboot"}));
  QVERIFY(app.main().connectAction->isEnabled());
  // Disconnect and the device commands are switched off together with the connection.
  QVERIFY(!app.main().disconnectAction->isEnabled() &&
          !app.main().deviceAction(device::DeviceCommand::Logcat)->isEnabled() &&
          !app.main().deviceAction(device::DeviceCommand::DeleteQaApp)->isEnabled());
  QCOMPARE(app.main().statusText(), QStringLiteral("Disconnect"));
  QVERIFY(app.boxes.isEmpty());
}

// Builds the Qt application object and runs every private slot of TestFlashDialog in order.
QTEST_MAIN(TestFlashDialog)
#include "tst_flash_dialog.moc"
