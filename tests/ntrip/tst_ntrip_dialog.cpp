// The NTRIP options dialog driven through the main window's "Rover" and "Base": its two layouts,
// confirming (caster path, histories, start script, deployment), cancelling, and the hand-off to
// the source-table browser (a fixture script on PATH).
#include "testkit/app_fixture.h"

#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Snapshot of everything the layout checks compare in the NTRIP options dialog: texts, which
// widgets are visible or enabled, the six field values and both history lists; the defaulted ==
// lets QCOMPARE compare whole snapshots.
struct Layout {
  QString caption, labelAddr, labelStr;
  bool positionRow = false;
  bool str = false, outMode = false, fixrate = false, label2 = false, btnNtrip = false, labelStrShown = false;
  bool editsEnabled = false;
  QStringList fields, addrList, mntPntList;

  bool operator==(Layout const &) const = default;
};

// Reads the open dialog's widgets into a Layout; isVisible is only true while the dialog itself is
// shown, so this must run inside an openNtripThrough callback.
Layout layoutNow(AppFixture &app) {
  NtripOptionsDialog *d = &app.ntrip();
  Layout l;
  l.caption = d->windowTitle();
  l.labelAddr = d->addressLabel->text();
  l.labelStr = d->sentenceLabel->text();
  // positionRow is true only when the type box and every one of the position edits are visible.
  l.positionRow = d->positionTypeBox->isVisible();
  for (QLineEdit *edit : d->positionEdits)
    l.positionRow = l.positionRow && edit->isVisible();
  l.str = d->sentenceEdit->isVisible();
  l.outMode = d->outputModeBox->isVisible();
  l.fixrate = d->fixrateBox->isVisible();
  l.label2 = d->fixrateLabel->isVisible();
  l.btnNtrip = d->browseButton->isVisible();
  l.labelStrShown = d->sentenceLabel->isVisible();
  // editsEnabled starts true and stays so only if all nine caster widgets, edits and their labels,
  // are enabled.
  l.editsEnabled = true;
  for (QWidget *w :
       std::initializer_list<QWidget *>{d->addressBox, d->portEdit, d->mountpointBox, d->userEdit, d->passwordEdit,
                                        d->addressLabel, d->mountpointLabel, d->userLabel, d->passwordLabel})
    l.editsEnabled = l.editsEnabled && w->isEnabled();
  // Order is address, port, mountpoint, user, password, sentence, the same as fill's parameters
  // and the browserReply_data column.
  l.fields = {d->addressBox->currentText(), d->portEdit->text(),     d->mountpointBox->currentText(),
              d->userEdit->text(),          d->passwordEdit->text(), d->sentenceEdit->text()};
  // The full item lists, not just current texts, so a test sees which history entries the boxes
  // offer.
  for (int i = 0; i < d->addressBox->count(); ++i)
    l.addrList << d->addressBox->itemText(i);
  for (int i = 0; i < d->mountpointBox->count(); ++i)
    l.mntPntList << d->mountpointBox->itemText(i);
  return l;
}

// Types the six caster fields straight into the widgets of the open dialog, in the order layoutNow
// reads them back.
void fill(AppFixture &app, QString const &addr, QString const &port, QString const &mnt, QString const &user,
          QString const &pw, QString const &str) {
  app.ntrip().addressBox->setEditText(addr);
  app.ntrip().portEdit->setText(port);
  app.ntrip().mountpointBox->setEditText(mnt);
  app.ntrip().userEdit->setText(user);
  app.ntrip().passwordEdit->setText(pw);
  app.ntrip().sentenceEdit->setText(str);
}

QByteArray fileText(QString const &path) {
  QFile file(path);
  // An unreadable or absent file reads as <missing>, so a comparison fails with a visible text
  // instead of matching an empty expectation.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool waitForBrowsers(AppFixture &app) {
  // Waits until the dialog has no QProcess children left, up to ten seconds scaled by
  // testSlowdown; false means a browser process was still there at the timeout.
  return QTest::qWaitFor([&] { return app.ntrip().findChildren<QProcess *>().isEmpty(); }, 10000 * testSlowdown());
}

} // namespace

Q_DECLARE_METATYPE(Layout)

namespace QTest {
// Lets QCOMPARE print both Layouts on a mismatch; the text is copied with qstrdup because the test
// library frees the returned buffer with delete[].
template <> char *toString(Layout const &l) {
  return qstrdup(QStringLiteral("caption[%1] labelAddr[%2] labelStr[%3] positionRow %4 str %5 outMode %6 fixrate %7 "
                                "label2 %8 btnNtrip %9 labelStrShown %10 editsEnabled %11 fields[%12] addr[%13] "
                                "mnt[%14]")
                     .arg(l.caption, l.labelAddr, l.labelStr)
                     .arg(l.positionRow)
                     .arg(l.str)
                     .arg(l.outMode)
                     .arg(l.fixrate)
                     .arg(l.label2)
                     .arg(l.btnNtrip)
                     .arg(l.labelStrShown)
                     .arg(l.editsEnabled)
                     .arg(l.fields.join('|'), l.addrList.join('|'), l.mntPntList.join('|'))
                     .toUtf8());
}
} // namespace QTest

// Each slot drives the dialog through the main window's Rover or Base action via openNtripThrough,
// acting inside its callback while the dialog is shown.
class TestNtripDialog : public QObject {
  Q_OBJECT

private slots:
  void roverBaseRoverLayouts();
  void confirmWritesTheStartScript_data();
  void confirmWritesTheStartScript();
  void deploysOnlyWhenConnected();
  void listTextThatIsNoNumber_data();
  void listTextThatIsNoNumber();
  void unwritableScriptKeepsTheDialogOpen();
  void confirmedHistoriesAreOfferedNextTime();
  void cancelKeepsPathAndHistories();
  void browserReply_data();
  void browserReply();
  void missingBrowserDoesNothingVisible();
};

void TestNtripDialog::roverBaseRoverLayouts() {
  AppFixture app;
  app.settings().ntrip.casterPath = "u:p@caster.example:2101/MNT:$GPGGA,1";
  // The empty entries test that blank items are not offered: addrList expects only h0 and h2,
  // mntPntList only m1.
  app.settings().ntrip.hostHistory = {"h0", "", "h2"};
  app.settings().ntrip.mountpointHistory = {"", "m1"};
  QStringList fields = {"caster.example", "2101", "MNT", "u", "p", "$GPGGA,1"};
  // Aggregate order follows Layout's members: caption, the two labels, then the eight flags from
  // positionRow to editsEnabled, then fields and the two lists.
  Layout rover{"NTRIP Client Options",
               "NTRIP Caster Host",
               "NMEA to Caster",
               false,
               true,
               false,
               true,
               true,
               true,
               true,
               true,
               fields,
               {"h0", "h2"},
               {"m1"}};
  // The base differs in the caption, the label over the sentence row, and in showing the position
  // row and output mode instead of the sentence edit, fix rate and its label.
  Layout base = rover;
  base.caption = "NTRIP Server Options";
  base.labelStr = "Output Mode";
  base.positionRow = true;
  base.str = false;
  base.outMode = true;
  base.fixrate = false;
  base.label2 = false;

  QList<int> heights;
  // Rover, base, rover: the third pass checks that switching back restores the rover layout after
  // the base's.
  for (auto [item, expected] : {std::pair{app.main().roverAction, rover}, std::pair{app.main().baseAction, base},
                                std::pair{app.main().roverAction, rover}}) {
    Layout seen;
    app.openNtripThrough(item, [&] {
      seen = layoutNow(app);
      heights << app.ntrip().height();
    });
    QCOMPARE(seen, expected);
    // After each pass the dialog is hidden again, so the next action opens it afresh.
    QVERIFY(!app.ntrip().isVisible());
  }
  // The base's window holds the reference position row below the buttons; the rover's ends at them.
  QCOMPARE(heights[2], heights[0]);
  QVERIFY2(heights[1] > heights[0], qPrintable(QStringLiteral("%1 %2").arg(heights[1]).arg(heights[0])));
}

void TestNtripDialog::confirmWritesTheStartScript_data() {
  QTest::addColumn<bool>("rover");
  QTest::addColumn<QString>("sentence");
  QTest::addColumn<QByteArray>("script");
  // Shared rover head; the password p'w is written as 'p'\''w', closing the quote, adding an
  // escaped quote and reopening, so the shell sees p'w.
  QByteArray head = "#!/bin/sh\n\n#$Id: startntripclient.sh, v 1.22.1 2021-04-06\n#Purpose: Start ntripclient\n\n"
                    "Host='-s caster.example'\nPort='-r 2101'\nMount='-m MNT'\nUser='-u u'\nPassword='-p p'\\''w'\n"
                    "Fixrate='-X 1'\nDevice='-D /dev/ttyHSL1'\nBaudrate='-B 115200'\n";
  // Row names count lines: the rover script gets its NMEA line, and $NMEA on the client call, only
  // when a sentence was typed.
  QTest::newRow("rover, 19 lines")
      << true << "$GPGGA,085924.000,2503.713568,N,12138.745829,E,1,30,0.0,135.712,M,0.000,M,377982.0,*76"
      << head + "NMEA='-n $GPGGA,085924.000,2503.713568,N,12138.745829,E,1,30,0.0,135.712,M,0.000,M,377982.0,*76'\n"
                "\nwhile true;\ndo /vendor/app/ntripclient/ntripclient $Host $Port $Mount $User $Password $Device "
                "$Baudrate -M 4 $Fixrate $NMEA;\nsleep 20;\ndone\n";
  QTest::newRow("rover without sentence, 18 lines")
      << true << QString()
      << head + "\nwhile true;\ndo /vendor/app/ntripclient/ntripclient $Host $Port $Mount $User $Password $Device "
                "$Baudrate -M 4 $Fixrate;\nsleep 20;\ndone\n";
  // The base script uses the server's own option letters, the typed ECEF position in Locate after
  // a leading 0, and sleep 15 from the hand-typed restart interval, where the rover rows keep 20.
  QTest::newRow("base, 18 lines")
      << false << QString()
      << QByteArray("#!/bin/sh\n\n#$Id: startntripserver.sh, v 1.22 2021-03-25\n#Purpose: Start ntripserver\n\n"
                    "Host='-a caster.example'\nPort='-p 2101'\nMount='-m MNT'\nUser='-n u'\nPassword='-c p'\\''w'\n"
                    "Device='-i /dev/ttyHSL1'\nBaudrate='-b 115200'\nLocate='-G 0,-2994428.5,4951309.2,2674496.7'\n"
                    "\nwhile true;\ndo /vendor/app/ntripserver/ntripserver -M 1 $Device $Baudrate -O 4 $Host $Port "
                    "$Mount $User $Password $Locate;\nsleep 15;\ndone\n");
}

void TestNtripDialog::confirmWritesTheStartScript() {
  QFETCH(bool, rover);
  QFETCH(QString, sentence);
  QFETCH(QByteArray, script);
  AppFixture app;
  app.openNtripThrough(rover ? app.main().roverAction : app.main().baseAction, [&] {
    fill(app, "caster.example", "2101", "MNT", "u", "p'w", sentence);
    if (!rover) {
      app.ntrip().outputModeBox->setCurrentIndex(3);   // "udp"
      app.ntrip().positionTypeBox->setCurrentIndex(0); // "X/Y/Z-ECEF (m)"
      app.ntrip().positionEdits[0]->setText("-2994428.5");
      app.ntrip().positionEdits[1]->setText("4951309.2");
      app.ntrip().positionEdits[2]->setText("2674496.7");
      // A value typed by hand, not in the list, still goes into the script.
      app.ntrip().restartIntervalBox->setEditText("15");
    }
    app.ntrip().okButton->click();
  });
  QVERIFY(!app.ntrip().isVisible());
  QString path = app.path(QStringLiteral("startntrip.sh"));
  QCOMPARE(fileText(path), script);
  struct stat info {};
  QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
  // Only the owner may read or write the local script, which holds the password in clear text.
  QCOMPARE(info.st_mode & 0777, 0600u);
  // The caster path keeps the apostrophe as typed and ends with the sentence after the last colon,
  // empty for two of the rows.
  QCOMPARE(QByteArray::fromStdString(app.settings().ntrip.casterPath),
           "u:p'w@caster.example:2101/MNT:" + sentence.toUtf8());
  // Not connected: nothing goes to the device and nothing is said.
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls(), QStringList());
  QCOMPARE(app.boxes.size(), 0);
}

void TestNtripDialog::deploysOnlyWhenConnected() {
  AppFixture app;
  // After the connected scenario's connect, the action is disabled, which confirms the connection
  // before the tool calls are cleared.
  app.setScenario(QStringLiteral("connected"));
  app.main().connectAction->trigger();
  QVERIFY(app.sync());
  QVERIFY(!app.main().connectAction->isEnabled());
  app.clearToolCalls();
  app.openNtripThrough(app.main().roverAction, [&] { app.ntrip().okButton->click(); });
  QVERIFY(app.sync());
  // Deployment runs in this order: root remounted writable, script pushed, made executable, device
  // rebooted; 755 on the device, unlike 0600 locally.
  QCOMPARE(app.toolCalls(), (QStringList{"shell mount -o remount,rw /", "push startntrip.sh /vendor/app/",
                                         "shell chmod 755 /vendor/app/startntrip.sh", "reboot"}));
  // The dialog's notice comes first; the main window then reports the device's own "rebooting".
  QVERIFY(!app.boxes.isEmpty());
  QCOMPARE(app.boxes[0].text, QStringLiteral("rebooting, wait a moment !"));
  QCOMPARE(app.boxes[0].buttons, messages::Buttons::Ok);
  QVERIFY(QFile::exists(app.path(QStringLiteral("startntrip.sh"))));
}

void TestNtripDialog::listTextThatIsNoNumber_data() {
  QTest::addColumn<bool>("rover");
  QTest::addColumn<QString>("fixrate");
  QTest::addColumn<QString>("failStart");
  QTest::addColumn<QString>("named");
  // Each row spoils one list box with text that is no whole number, an empty one included, and
  // gives the start of the expected error naming that box.
  QTest::newRow("rover fix rate") << true << "abc"
                                  << "20"
                                  << "Fixrate: \"abc\" is not a whole number.";
  QTest::newRow("rover restart interval") << true << "5"
                                          << ""
                                          << "FS Interval: \"\" is not a whole number.";
  QTest::newRow("base restart interval") << false << "1"
                                         << "1 min"
                                         << "FS Interval: \"1 min\" is not a whole number.";
}

void TestNtripDialog::listTextThatIsNoNumber() {
  QFETCH(bool, rover);
  QFETCH(QString, fixrate);
  QFETCH(QString, failStart);
  QFETCH(QString, named);
  AppFixture app;
  app.setScenario(QStringLiteral("connected"));
  app.main().connectAction->trigger();
  QVERIFY(app.sync());
  app.clearToolCalls();
  std::string const path = app.settings().ntrip.casterPath;
  settings::History const hosts = app.settings().ntrip.hostHistory;
  Layout typed, afterStop;
  bool openAfterStop = false;
  // Inside one open: a rejected OK, checks that nothing was taken, then a corrected OK in the same
  // dialog.
  app.openNtripThrough(rover ? app.main().roverAction : app.main().baseAction, [&] {
    fill(app, "new.example", "2101", "NEW", "u", "p", "S");
    app.ntrip().fixrateBox->setEditText(fixrate);
    app.ntrip().restartIntervalBox->setEditText(failStart);
    typed = layoutNow(app);
    app.ntrip().okButton->click();
    // The dialog is still shown after the rejected OK, and afterStop must equal typed, so no field
    // or flag was touched.
    openAfterStop = app.ntrip().isVisible();
    afterStop = layoutNow(app);
    QVERIFY(app.sync());
    QCOMPARE(app.toolCalls(), QStringList());
    QVERIFY(!QFile::exists(app.path(QStringLiteral("startntrip.sh"))));
    // Nothing is taken yet: the settings are as they were.
    QCOMPARE(app.settings().ntrip.casterPath, path);
    QCOMPARE(app.settings().ntrip.hostHistory, hosts);
    // Corrected, OK goes through.
    app.ntrip().fixrateBox->setEditText(QStringLiteral("1"));
    app.ntrip().restartIntervalBox->setEditText(QStringLiteral("30"));
    app.ntrip().okButton->click();
  });
  QVERIFY(openAfterStop);
  QCOMPARE(afterStop, typed);
  QVERIFY(!app.ntrip().isVisible());
  QVERIFY(!app.boxes.isEmpty());
  QCOMPARE(app.boxes[0].icon, messages::Icon::Error);
  QVERIFY2(app.boxes[0].text.startsWith(named), qPrintable(app.boxes[0].text));
  QVERIFY2(app.boxes[0].text.contains(QStringLiteral("press OK again")), qPrintable(app.boxes[0].text));
  // The second OK takes everything: the caster path, new host and mountpoint at the front of their
  // histories, the script, and, being connected, the deployment.
  QCOMPARE(app.settings().ntrip.casterPath, std::string("u:p@new.example:2101/NEW:S"));
  QCOMPARE(app.settings().ntrip.hostHistory[0], std::string("new.example"));
  QCOMPARE(app.settings().ntrip.mountpointHistory[0], std::string("NEW"));
  QVERIFY(fileText(app.path(QStringLiteral("startntrip.sh"))).contains("-m NEW"));
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls(), (QStringList{"shell mount -o remount,rw /", "push startntrip.sh /vendor/app/",
                                         "shell chmod 755 /vendor/app/startntrip.sh", "reboot"}));
}

void TestNtripDialog::unwritableScriptKeepsTheDialogOpen() {
  AppFixture app;
  QString const script = app.path(QStringLiteral("startntrip.sh"));
  // A folder under the script's name: the write fails as on a full or read-only disk.
  QVERIFY(QDir().mkdir(script));
  // The caster path before the failing OK, to show nothing is stored until the script is written.
  std::string const path = app.settings().ntrip.casterPath;
  Layout typed, afterStop;
  bool openAfterStop = false;
  app.openNtripThrough(app.main().baseAction, [&] {
    fill(app, "w.example", "2102", "W", "wu", "wp", "");
    app.ntrip().positionEdits[2]->setText(QStringLiteral("99.5"));
    typed = layoutNow(app);
    app.ntrip().okButton->click();
    openAfterStop = app.ntrip().isVisible();
    afterStop = layoutNow(app);
    QCOMPARE(app.settings().ntrip.casterPath, path);
    // Removing the folder lets the second OK write the script and close the dialog.
    QVERIFY(QDir().rmdir(script));
    app.ntrip().okButton->click();
  });
  QVERIFY(openAfterStop);
  QCOMPARE(afterStop, typed);
  QVERIFY(!app.ntrip().isVisible());
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].icon, messages::Icon::Error);
  // The message names the absolute, native-separated path and the system text for EISDIR, the
  // error from opening a folder for writing.
  QString const expected = QStringLiteral("The start script \"%1\" could not be written: %2.")
                               .arg(QDir::toNativeSeparators(QFileInfo(script).absoluteFilePath()),
                                    QString::fromLocal8Bit(std::strerror(EISDIR)));
  QVERIFY2(app.boxes[0].text.startsWith(expected), qPrintable(app.boxes[0].text));
  // An empty sentence still leaves the trailing colon.
  QCOMPARE(app.settings().ntrip.casterPath, std::string("wu:wp@w.example:2102/W:"));
  // Left at its default type, the position goes in as -G 1 followed by the two default coordinates
  // and the typed third value 99.5.
  QVERIFY(fileText(script).contains("-G 1,25.06186550,121.64574778,99.5"));
}

void TestNtripDialog::confirmedHistoriesAreOfferedNextTime() {
  AppFixture app;
  // A full history of ten; confirming h4 moves it to the front, the rest keep their order and the
  // length stays ten.
  app.settings().ntrip.hostHistory = {"h0", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9"};
  app.openNtripThrough(app.main().roverAction, [&] {
    app.ntrip().addressBox->setEditText("h4");
    app.ntrip().mountpointBox->setEditText("");
    app.ntrip().okButton->click();
  });
  QCOMPARE(app.settings().ntrip.hostHistory,
           (settings::History{"h4", "h0", "h1", "h2", "h3", "h5", "h6", "h7", "h8", "h9"}));
  // An empty mountpoint adds nothing to its history.
  QCOMPARE(app.settings().ntrip.mountpointHistory, settings::History{});
  // Confirming emptied the boxes; the next show fills them from the caster path and histories.
  QCOMPARE(app.ntrip().addressBox->currentText(), QString());
  Layout seen;
  // Opened through Base this time; the same histories and caster path fill the boxes there too.
  app.openNtripThrough(app.main().baseAction, [&] { seen = layoutNow(app); });
  QCOMPARE(seen.addrList, (QStringList{"h4", "h0", "h1", "h2", "h3", "h5", "h6", "h7", "h8", "h9"}));
  QCOMPARE(seen.mntPntList, QStringList());
  QCOMPARE(seen.fields[0], QStringLiteral("h4"));
}

void TestNtripDialog::cancelKeepsPathAndHistories() {
  AppFixture app;
  std::string const path = app.settings().ntrip.casterPath;
  settings::History const hosts = app.settings().ntrip.hostHistory;
  app.openNtripThrough(app.main().roverAction, [&] {
    fill(app, "typed.example", "1", "T", "t", "t", "t");
    // Choices beyond the caster fields, a restart interval and a position value, are changed as
    // well, to show that cancel reverts them.
    app.ntrip().restartIntervalBox->setCurrentIndex(4);
    app.ntrip().positionEdits[0]->setText("1.5");
    app.ntrip().cancelButton->click();
  });
  QCOMPARE(app.settings().ntrip.casterPath, path);
  QCOMPARE(app.settings().ntrip.hostHistory, hosts);
  QVERIFY(!QFile::exists(app.path(QStringLiteral("startntrip.sh"))));
  Layout seen;
  app.openNtripThrough(app.main().roverAction, [&] { seen = layoutNow(app); });
  QCOMPARE(seen.fields[0], QString::fromStdString(settings::SplitCasterPath(path).address));
  // Cancel takes back every choice made in the dialog.
  QCOMPARE(app.ntrip().restartIntervalBox->currentText(), QStringLiteral("20"));
  QCOMPARE(app.ntrip().positionEdits[0]->text(), QStringLiteral("25.06186550"));

  // Confirming every field empty stores five separators and nothing else.
  app.openNtripThrough(app.main().roverAction, [&] {
    fill(app, "", "", "", "", "", "");
    app.ntrip().okButton->click();
  });
  // User, password, address, port, mountpoint and sentence all empty leave only the separators
  // ':', '@', ':', '/' and ':'.
  QCOMPARE(app.settings().ntrip.casterPath, std::string(":@:/:"));
}

void TestNtripDialog::browserReply_data() {
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<QStringList>("fields"); // Addr, Port, MntPnt, User, Passwd, Str afterwards
  // Every row expects the password and sentence kept as oldpw and oldgga, while address, port,
  // mountpoint and user take the reply's values, blank where it has none.
  QStringList untouched = {"a.example", "2101", "OLD", "olduser", "oldpw", "oldgga"};
  QTest::newRow("full caster path") << QByteArray("u:p@h:2101/M:S\n")
                                    << QStringList{"h", "2101", "M", "u", "oldpw", "oldgga"};
  QTest::newRow("no credentials") << QByteArray("h:2101/M\n") << QStringList{"h", "2101", "M", "", "oldpw", "oldgga"};
  QTest::newRow("address only") << QByteArray("h\n") << QStringList{"h", "", "", "", "oldpw", "oldgga"};
  QTest::newRow("CR LF line end") << QByteArray("h:1/M\r\n") << QStringList{"h", "1", "M", "", "oldpw", "oldgga"};
  QTest::newRow("only the first line counts")
      << QByteArray("h:1/M\nx:2/N\n") << QStringList{"h", "1", "M", "", "oldpw", "oldgga"};
  QTest::newRow("last line without line end")
      << QByteArray("h:1/M") << QStringList{"h", "1", "M", "", "oldpw", "oldgga"};
  // A line that does not parse lands whole in the address field.
  QTest::newRow("malformed") << QByteArray("not a caster path at all\n")
                             << QStringList{"not a caster path at all", "", "", "", "oldpw", "oldgga"};
  QTest::newRow("zero byte ends the reply")
      << QByteArray("h:1/M\0junk:9/X\n", 15) << QStringList{"h", "1", "M", "", "oldpw", "oldgga"};
  // 255 bytes count: the mountpoint is cut where the bound falls.
  QTest::newRow("oversize") << "h:1/" + QByteArray(400, 'M') + "\n"
                            << QStringList{"h", "1", QString(251, 'M'), "", "oldpw", "oldgga"};
  QTest::newRow("oversize without line end")
      << "h:1/" + QByteArray(70000, 'M') << QStringList{"h", "1", QString(251, 'M'), "", "oldpw", "oldgga"};
  // An empty reply leaves every field as it was.
  QTest::newRow("nothing printed") << QByteArray() << untouched;
}

void TestNtripDialog::browserReply() {
  QFETCH(QByteArray, reply);
  QFETCH(QStringList, fields);
  QByteArray const path = qgetenv("PATH");
  // The fixture folder goes first on PATH so its browser is found before any other; the old PATH
  // is put back once the dialog has closed.
  qputenv("PATH", ROVANTA_NTRIP_FIXTURES ":" + path);
  AppFixture app;
  app.settings().ntrip.casterPath = "olduser:oldpw@a.example:2101/OLD:oldgga";
  std::string const before = app.settings().ntrip.casterPath;
  {
    QFile replyFile(app.path(QStringLiteral("browser-reply")));
    QVERIFY(replyFile.open(QIODevice::WriteOnly));
    replyFile.write(reply);
  }
  QStringList seen;
  app.openNtripThrough(app.main().roverAction, [&] {
    app.ntrip().browseButton->click();
    QVERIFY(waitForBrowsers(app));
    seen = layoutNow(app).fields;
    app.ntrip().cancelButton->click();
  });
  qputenv("PATH", path);
  QCOMPARE(seen, fields);
  // The browser was called once, with the address and port of the stored caster path.
  QCOMPARE(fileText(app.path(QStringLiteral("browser-calls.log"))), QByteArray("a.example:2101\n"));
  // Cancelling after a reply keeps the caster path and the histories.
  QCOMPARE(app.settings().ntrip.casterPath, before);
  // Histories stay empty since no OK was pressed.
  QCOMPARE(app.settings().ntrip.hostHistory, settings::History{});
  QCOMPARE(app.boxes.size(), 0);
}

void TestNtripDialog::missingBrowserDoesNothingVisible() {
  QByteArray const path = qgetenv("PATH");
  // No folder on PATH holds a browser, so starting one fails.
  qputenv("PATH", "/nonexistent");
  AppFixture app;
  bool started = true;
  Layout before, after;
  app.openNtripThrough(app.main().baseAction, [&] {
    app.ntrip().addressBox->setEditText(QStringLiteral("h"));
    before = layoutNow(app);
    // startBrowser reports the failure by returning false; the button click after it must then
    // change no field and show no box.
    started = app.ntrip().startBrowser();
    app.ntrip().browseButton->click();
    after = layoutNow(app);
  });
  qputenv("PATH", path);
  QVERIFY(!started);
  QCOMPARE(after, before);
  QCOMPARE(app.boxes.size(), 0);
}

QTEST_MAIN(TestNtripDialog)
#include "tst_ntrip_dialog.moc"
