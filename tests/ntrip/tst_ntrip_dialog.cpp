// The NTRIP options dialog driven through the main window's "Rover" and "Base": its two layouts,
// confirming (caster path, histories, start script, deployment), cancelling, and the hand-off to
// the source-table browser (a fixture script on PATH).
#include "testkit/app_fixture.h"

#include "mainwindow/mainwindow.h"
#include "ntrip/tcpoptdlg.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <sys/stat.h>

namespace {

// Opens the dialog through a menu item and runs `whileOpen` inside its modal loop; a dialog still
// open afterwards is cancelled.
void openThrough(QAction *item, std::function<void()> const &whileOpen) {
  QTimer::singleShot(0, TcpOptDialog, [&] {
    whileOpen();
    if (TcpOptDialog->isVisible())
      TcpOptDialog->BtnCancel->click();
  });
  item->trigger();
}

struct Layout {
  QString caption, labelAddr, labelStr;
  int height = 0;
  bool str = false, outMode = false, fixrate = false, label2 = false, btnNtrip = false, labelStrShown = false;
  bool editsEnabled = false;
  QStringList fields, addrList, mntPntList;

  bool operator==(Layout const &) const = default;
};

Layout layoutNow() {
  TTcpOptDialog *d = TcpOptDialog;
  Layout l;
  l.caption = d->windowTitle();
  l.labelAddr = d->LabelAddr->text();
  l.labelStr = d->LabelStr->text();
  l.height = d->height();
  l.str = d->Str->isVisible();
  l.outMode = d->OutMode->isVisible();
  l.fixrate = d->Fixrate->isVisible();
  l.label2 = d->Label2->isVisible();
  l.btnNtrip = d->BtnNtrip->isVisible();
  l.labelStrShown = d->LabelStr->isVisible();
  l.editsEnabled = true;
  for (QWidget *w : std::initializer_list<QWidget *>{d->Addr, d->Port, d->MntPnt, d->User, d->Passwd, d->LabelAddr,
                                                     d->LabelMntPnt, d->LabelUser, d->LabelPasswd})
    l.editsEnabled = l.editsEnabled && w->isEnabled();
  l.fields = {d->Addr->currentText(), d->Port->text(),   d->MntPnt->currentText(),
              d->User->text(),        d->Passwd->text(), d->Str->text()};
  for (int i = 0; i < d->Addr->count(); ++i)
    l.addrList << d->Addr->itemText(i);
  for (int i = 0; i < d->MntPnt->count(); ++i)
    l.mntPntList << d->MntPnt->itemText(i);
  return l;
}

void fill(QString const &addr, QString const &port, QString const &mnt, QString const &user, QString const &pw,
          QString const &str) {
  TcpOptDialog->Addr->setEditText(addr);
  TcpOptDialog->Port->setText(port);
  TcpOptDialog->MntPnt->setEditText(mnt);
  TcpOptDialog->User->setText(user);
  TcpOptDialog->Passwd->setText(pw);
  TcpOptDialog->Str->setText(str);
}

QByteArray fileText(QString const &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool waitForBrowsers() {
  return QTest::qWaitFor([] { return TcpOptDialog->findChildren<QProcess *>().isEmpty(); }, 10000 * testSlowdown());
}

} // namespace

Q_DECLARE_METATYPE(Layout)

namespace QTest {
template <> char *toString(Layout const &l) {
  return qstrdup(QStringLiteral("caption[%1] labelAddr[%2] labelStr[%3] height %4 str %5 outMode %6 fixrate %7 "
                                "label2 %8 btnNtrip %9 labelStrShown %10 editsEnabled %11 fields[%12] addr[%13] "
                                "mnt[%14]")
                     .arg(l.caption, l.labelAddr, l.labelStr)
                     .arg(l.height)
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

class TestNtripDialog : public QObject {
  Q_OBJECT

private slots:
  void roverBaseRoverLayouts();
  void confirmWritesTheStartScript_data();
  void confirmWritesTheStartScript();
  void deploysOnlyWhenConnected();
  void listTextThatIsNoNumber_data();
  void listTextThatIsNoNumber();
  void confirmedHistoriesAreOfferedNextTime();
  void cancelKeepsPathAndHistories();
  void browserReply_data();
  void browserReply();
  void missingBrowserDoesNothingVisible();
};

void TestNtripDialog::roverBaseRoverLayouts() {
  AppFixture app;
  TcpOptDialog->CasterPath = "u:p@caster.example:2101/MNT:$GPGGA,1";
  TcpOptDialog->HostHistory = {"h0", "", "h2"};
  TcpOptDialog->MountpointHistory = {"", "m1"};
  QStringList fields = {"caster.example", "2101", "MNT", "u", "p", "$GPGGA,1"};
  Layout rover{"NTRIP Client Options",
               "NTRIP Caster Host",
               "NMEA to Caster",
               160,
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
  Layout base = rover;
  base.caption = "NTRIP Server Options";
  base.labelStr = "Output Mode";
  base.height = 218;
  base.str = false;
  base.outMode = true;
  base.fixrate = false;
  base.label2 = false;

  for (auto [item, expected] :
       {std::pair{Form2->Rover1, rover}, std::pair{Form2->Source1, base}, std::pair{Form2->Rover1, rover}}) {
    Layout seen;
    openThrough(item, [&] { seen = layoutNow(); });
    QCOMPARE(seen, expected);
    QVERIFY(!TcpOptDialog->isVisible());
  }
  // The heights come from where the reference position row lies.
  QCOMPARE(TcpOptDialog->RefPosTypeP->y() - 4, 160);
  QCOMPARE(TcpOptDialog->RefPos1->y() + TcpOptDialog->RefPos1->height() + 6, 218);
  QCOMPARE(TcpOptDialog->width(), 318);
}

void TestNtripDialog::confirmWritesTheStartScript_data() {
  QTest::addColumn<bool>("rover");
  QTest::addColumn<QString>("sentence");
  QTest::addColumn<QByteArray>("script");
  QByteArray head = "#!/bin/sh\n\n#$Id: startntripclient.sh, v 1.22.1 2021-04-06\n#Purpose: Start ntripclient\n\n"
                    "Host='-s caster.example'\nPort='-r 2101'\nMount='-m MNT'\nUser='-u u'\nPassword='-p p'\\''w'\n"
                    "Fixrate='-X 1'\nDevice='-D /dev/ttyHSL1'\nBaudrate='-B 115200'\n";
  QTest::newRow("rover, 19 lines")
      << true << "$GPGGA,085924.000,2503.713568,N,12138.745829,E,1,30,0.0,135.712,M,0.000,M,377982.0,*76"
      << head + "NMEA='-n $GPGGA,085924.000,2503.713568,N,12138.745829,E,1,30,0.0,135.712,M,0.000,M,377982.0,*76'\n"
                "\nwhile true;\ndo /vendor/app/ntripclient/ntripclient $Host $Port $Mount $User $Password $Device "
                "$Baudrate -M 4 $Fixrate $NMEA;\nsleep 20;\ndone\n";
  QTest::newRow("rover without sentence, 18 lines")
      << true << QString()
      << head + "\nwhile true;\ndo /vendor/app/ntripclient/ntripclient $Host $Port $Mount $User $Password $Device "
                "$Baudrate -M 4 $Fixrate;\nsleep 20;\ndone\n";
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
  openThrough(rover ? Form2->Rover1 : Form2->Source1, [&] {
    fill("caster.example", "2101", "MNT", "u", "p'w", sentence);
    if (!rover) {
      TcpOptDialog->OutMode->setCurrentIndex(3);     // "udp"
      TcpOptDialog->RefPosTypeP->setCurrentIndex(0); // "X/Y/Z-ECEF (m)"
      TcpOptDialog->RefPos1->setText("-2994428.5");
      TcpOptDialog->RefPos2->setText("4951309.2");
      TcpOptDialog->RefPos3->setText("2674496.7");
      // A value typed by hand, not in the list, still goes into the script.
      TcpOptDialog->FailStart->setEditText("15");
    }
    TcpOptDialog->BtnOk->click();
  });
  QVERIFY(!TcpOptDialog->isVisible());
  QString path = app.path(QStringLiteral("startntrip.sh"));
  QCOMPARE(fileText(path), script);
  struct stat info {};
  QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
  QCOMPARE(info.st_mode & 0777, 0600u);
  QCOMPARE(QByteArray::fromStdString(TcpOptDialog->CasterPath), "u:p'w@caster.example:2101/MNT:" + sentence.toUtf8());
  // Not connected: nothing goes to the device and nothing is said.
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls(), QStringList());
  QCOMPARE(app.boxes.size(), 0);
}

void TestNtripDialog::deploysOnlyWhenConnected() {
  AppFixture app;
  app.setScenario(QStringLiteral("connected"));
  Form2->Connect1->trigger();
  QVERIFY(app.sync());
  QVERIFY(!Form2->Connect1->isEnabled());
  app.clearToolCalls();
  openThrough(Form2->Rover1, [] { TcpOptDialog->BtnOk->click(); });
  QVERIFY(app.sync());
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
  QTest::newRow("rover fix rate") << true << "abc"
                                  << "20"
                                  << "\"abc\"";
  QTest::newRow("rover restart interval") << true << "5"
                                          << ""
                                          << "\"\"";
  QTest::newRow("base restart interval") << false << "1"
                                         << "1 min"
                                         << "\"1 min\"";
}

void TestNtripDialog::listTextThatIsNoNumber() {
  QFETCH(bool, rover);
  QFETCH(QString, fixrate);
  QFETCH(QString, failStart);
  QFETCH(QString, named);
  AppFixture app;
  app.setScenario(QStringLiteral("connected"));
  Form2->Connect1->trigger();
  QVERIFY(app.sync());
  app.clearToolCalls();
  openThrough(rover ? Form2->Rover1 : Form2->Source1, [&] {
    fill("new.example", "2101", "NEW", "u", "p", "S");
    TcpOptDialog->Fixrate->setEditText(fixrate);
    TcpOptDialog->FailStart->setEditText(failStart);
    TcpOptDialog->BtnOk->click();
  });
  QVERIFY(!TcpOptDialog->isVisible());
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].icon, messages::Icon::Error);
  QVERIFY2(app.boxes[0].text.contains(named), qPrintable(app.boxes[0].text));
  // The caster path and the histories already took the new values; no file, nothing sent.
  QCOMPARE(TcpOptDialog->CasterPath, std::string("u:p@new.example:2101/NEW:S"));
  QCOMPARE(TcpOptDialog->HostHistory[0], std::string("new.example"));
  QCOMPARE(TcpOptDialog->MountpointHistory[0], std::string("NEW"));
  QVERIFY(!QFile::exists(app.path(QStringLiteral("startntrip.sh"))));
  QVERIFY(app.sync());
  QCOMPARE(app.toolCalls(), QStringList());
}

void TestNtripDialog::confirmedHistoriesAreOfferedNextTime() {
  AppFixture app;
  TcpOptDialog->HostHistory = {"h0", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9"};
  openThrough(Form2->Rover1, [] {
    TcpOptDialog->Addr->setEditText("h4");
    TcpOptDialog->MntPnt->setEditText("");
    TcpOptDialog->BtnOk->click();
  });
  QCOMPARE(TcpOptDialog->HostHistory, (ntrip::History{"h4", "h0", "h1", "h2", "h3", "h5", "h6", "h7", "h8", "h9"}));
  QCOMPARE(TcpOptDialog->MountpointHistory, ntrip::History{});
  // Confirming emptied the boxes; the next show fills them from the caster path and histories.
  QCOMPARE(TcpOptDialog->Addr->currentText(), QString());
  Layout seen;
  openThrough(Form2->Source1, [&] { seen = layoutNow(); });
  QCOMPARE(seen.addrList, (QStringList{"h4", "h0", "h1", "h2", "h3", "h5", "h6", "h7", "h8", "h9"}));
  QCOMPARE(seen.mntPntList, QStringList());
  QCOMPARE(seen.fields[0], QStringLiteral("h4"));
}

void TestNtripDialog::cancelKeepsPathAndHistories() {
  AppFixture app;
  std::string const path = TcpOptDialog->CasterPath;
  ntrip::History const hosts = TcpOptDialog->HostHistory;
  openThrough(Form2->Rover1, [] {
    fill("typed.example", "1", "T", "t", "t", "t");
    TcpOptDialog->FailStart->setCurrentIndex(4);
    TcpOptDialog->RefPos1->setText("1.5");
    TcpOptDialog->BtnCancel->click();
  });
  QCOMPARE(TcpOptDialog->CasterPath, path);
  QCOMPARE(TcpOptDialog->HostHistory, hosts);
  QVERIFY(!QFile::exists(app.path(QStringLiteral("startntrip.sh"))));
  Layout seen;
  openThrough(Form2->Rover1, [&] { seen = layoutNow(); });
  QCOMPARE(seen.fields[0], QString::fromStdString(ntrip::SplitCasterPath(path).address));
  // Only the fields of the caster path are rebuilt on show; the other choices stay.
  QCOMPARE(TcpOptDialog->FailStart->currentText(), QStringLiteral("90"));
  QCOMPARE(TcpOptDialog->RefPos1->text(), QStringLiteral("1.5"));

  // Confirming every field empty stores five separators and nothing else.
  openThrough(Form2->Rover1, [] {
    fill("", "", "", "", "", "");
    TcpOptDialog->BtnOk->click();
  });
  QCOMPARE(TcpOptDialog->CasterPath, std::string(":@:/:"));
}

void TestNtripDialog::browserReply_data() {
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<QStringList>("fields"); // Addr, Port, MntPnt, User, Passwd, Str afterwards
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
  QTest::newRow("malformed") << QByteArray("not a caster path at all\n")
                             << QStringList{"not a caster path at all", "", "", "", "oldpw", "oldgga"};
  QTest::newRow("zero byte ends the reply")
      << QByteArray("h:1/M\0junk:9/X\n", 15) << QStringList{"h", "1", "M", "", "oldpw", "oldgga"};
  // 255 bytes count: the mountpoint is cut where the bound falls.
  QTest::newRow("oversize") << "h:1/" + QByteArray(400, 'M') + "\n"
                            << QStringList{"h", "1", QString(251, 'M'), "", "oldpw", "oldgga"};
  QTest::newRow("oversize without line end")
      << "h:1/" + QByteArray(70000, 'M') << QStringList{"h", "1", QString(251, 'M'), "", "oldpw", "oldgga"};
  QTest::newRow("nothing printed") << QByteArray() << untouched;
}

void TestNtripDialog::browserReply() {
  QFETCH(QByteArray, reply);
  QFETCH(QStringList, fields);
  QByteArray const path = qgetenv("PATH");
  qputenv("PATH", ROVANTA_NTRIP_FIXTURES ":" + path);
  AppFixture app;
  TcpOptDialog->CasterPath = "olduser:oldpw@a.example:2101/OLD:oldgga";
  std::string const before = TcpOptDialog->CasterPath;
  {
    QFile replyFile(app.path(QStringLiteral("browser-reply")));
    QVERIFY(replyFile.open(QIODevice::WriteOnly));
    replyFile.write(reply);
  }
  QStringList seen;
  openThrough(Form2->Rover1, [&] {
    TcpOptDialog->BtnNtrip->click();
    QVERIFY(waitForBrowsers());
    seen = layoutNow().fields;
    TcpOptDialog->BtnCancel->click();
  });
  qputenv("PATH", path);
  QCOMPARE(seen, fields);
  QCOMPARE(fileText(app.path(QStringLiteral("browser-calls.log"))), QByteArray("a.example:2101\n"));
  // Cancelling after a reply keeps the caster path and the histories.
  QCOMPARE(TcpOptDialog->CasterPath, before);
  QCOMPARE(TcpOptDialog->HostHistory, ntrip::History{});
  QCOMPARE(app.boxes.size(), 0);
}

void TestNtripDialog::missingBrowserDoesNothingVisible() {
  QByteArray const path = qgetenv("PATH");
  qputenv("PATH", "/nonexistent");
  AppFixture app;
  bool started = true;
  Layout before, after;
  openThrough(Form2->Source1, [&] {
    before = layoutNow();
    started = TcpOptDialog->StartProgram("srctblbrows h:2101");
    TcpOptDialog->BtnNtrip->click();
    after = layoutNow();
  });
  qputenv("PATH", path);
  QVERIFY(!started);
  QCOMPARE(after, before);
  QCOMPARE(app.boxes.size(), 0);
}

QTEST_MAIN(TestNtripDialog)
#include "tst_ntrip_dialog.moc"
