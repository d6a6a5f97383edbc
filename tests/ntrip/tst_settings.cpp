// The settings file across runs: what closing the main window writes, what the dialogs read back
// at start-up, hand-edited files, a save that fails, and the caster password kept in the keychain
// (a Secret Service started by the test command).
#include "testkit/app_fixture.h"

#include "core/settings/settings.h"
#include "flash/flash_dialog.h"
#include "launcher/launcher_dialog.h"
#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"
#include "ntrip/start_script.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString const kDefaultGga =
    QStringLiteral("$GPGGA,085924.000,2503.713568,N,12138.745829,E,1,30,0.0,135.712,M,0.000,M,377982.0,*76");

QByteArray fileText(QString const &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// `text` with the line ends the system writes its own files with.
QByteArray systemLineEnds(QByteArray text) { return text.replace('\n', systemLineEnd()); }

void writeFile(QString const &path, QByteArray const &text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

// Closes the main window, runs the application again on the same folder (a new run reads the
// file), and returns what the file held in between.
QByteArray restart(AppFixture &app) {
  app.main().close();
  QByteArray text = fileText(app.iniFile());
  app.stopWindows();
  app.startWindows();
  return text;
}

} // namespace

class TestSettings : public QObject {
  Q_OBJECT

private slots:
  void firstRunDefaultsAndFirstSave();
  void valuesComeBackNextRun();
  void listIndexes_data();
  void listIndexes();
  void handEditedFile();
  void unchangedCloseRewritesTheSameFile();
  void consoleExitLeavesTheFileAlone();
  void failedSaveAsksBeforeClosing_data();
  void failedSaveAsksBeforeClosing();
  void passwordLivesInTheKeychain();
  void unreadableFileIsNamedAndLeftAlone_data();
  void unreadableFileIsNamedAndLeftAlone();
  void readOnlyFileAsksBeforeClosing();
  void programFolderNotWritable();
  void bytesComeBackAsRead();
};

void TestSettings::firstRunDefaultsAndFirstSave() {
  AppFixture app;
  settings::NtripSettings const &n = app.settings().ntrip;
  settings::CasterPathParts parts = settings::SplitCasterPath(n.casterPath);
  QCOMPARE(parts.user, std::string());
  QCOMPARE(parts.password, std::string());
  QCOMPARE(parts.port, std::string("2101"));
  QCOMPARE(QString::fromStdString(parts.sentence), kDefaultGga);
  QCOMPARE(QString::fromStdString(n.sentence), kDefaultGga);
  QCOMPARE(n.hostHistory, settings::History{});
  QCOMPARE(n.mountpointHistory, settings::History{});
  QCOMPARE((QList<long>{n.outMode, n.failStart, n.fixrate, n.positionType}), (QList<long>{0, 1, 0, 1}));
  QCOMPARE(n.position, (std::array<std::string, 3>{"25.06186550", "121.64574778", "136.969"}));
  QCOMPARE(app.settings().applications, (std::array<std::string, 3>{}));
  QCOMPARE(app.settings().images, (std::array<std::string, 3>{}));

  QSignalSpy closed(&app.main(), &MainWindow::closed);
  app.main().close();
  QCOMPARE(closed.size(), 1);
  QByteArray expected = "[ntrip]\npath=" + QByteArray::fromStdString(app.settings().ntrip.casterPath) + "\n";
  for (char const *history : {"hosthist", "mntphist"})
    for (int i = 0; i < 10; ++i)
      expected += history + QByteArray::number(i) + "=\n";
  expected += "gxgga=" + kDefaultGga.toUtf8() +
              "\noutmode=0\nfailstart=1\nfixrate=0\npostype=1\nposx=25.06186550\nposy=121.64574778\nposz=136.969\n"
              "[application]\napp1=\napp2=\napp3=\n[image]\nboot=\nsystem=\nuser=\n[view]\ngnsspanel=1\n";
  QCOMPARE(fileText(app.iniFile()), systemLineEnds(expected));
  QCOMPARE(expected.count('='), 36);
}

void TestSettings::valuesComeBackNextRun() {
  AppFixture app;
  settings::Settings &s = app.settings();
  s.ntrip.casterPath = "user:@caster.example:2102/MNT:$GPGGA,2";
  s.ntrip.hostHistory = {"h0", "", "h2", "", "", "", "", "", "", "h9"};
  s.ntrip.mountpointHistory = {"", "m1"};
  s.ntrip.sentence = "$GPGGA,stored";
  s.ntrip.outMode = 2;
  s.ntrip.failStart = 8;
  s.ntrip.fixrate = -1;
  s.ntrip.positionType = 0;
  // Blanks at the ends and quotes around a value come back as they were typed.
  s.ntrip.position = {"-1.5", " 2.5", "'3'"};
  s.applications = {"\"/opt/My Tools/viewer\" --fast", "", "\"/opt/app\""};
  s.images = {"/home/j\xc3\xb6rg/boot.img", "system.img", "user.ubi"};
  settings::Settings const before = s;
  restart(app);
  settings::Settings const &after = app.settings();
  QCOMPARE(after.ntrip.casterPath, before.ntrip.casterPath);
  QCOMPARE(after.ntrip.hostHistory, before.ntrip.hostHistory);
  QCOMPARE(after.ntrip.mountpointHistory, before.ntrip.mountpointHistory);
  QCOMPARE(after.ntrip.sentence, before.ntrip.sentence);
  QCOMPARE((QList<long>{after.ntrip.outMode, after.ntrip.failStart, after.ntrip.fixrate, after.ntrip.positionType}),
           (QList<long>{2, 8, -1, 0}));
  QCOMPARE(after.ntrip.position, before.ntrip.position);
  QCOMPARE(after.applications, before.applications);
  QCOMPARE(after.images, before.images);

  // The dialogs show them when they open.
  QTimer::singleShot(0, &app.ntrip(), [&] {
    QCOMPARE(app.ntrip().outputModeBox->currentText(), QStringLiteral("ntrip1"));
    QCOMPARE(app.ntrip().restartIntervalBox->currentText(), QStringLiteral("300"));
    QCOMPARE(app.ntrip().positionEdits[1]->text(), QStringLiteral(" 2.5"));
    app.ntrip().reject();
  });
  app.main().baseAction->trigger();
}

void TestSettings::listIndexes_data() {
  QTest::addColumn<QByteArray>("stored");      // failstart as found in the file
  QTest::addColumn<QString>("typed");          // text typed over the list before closing, if any
  QTest::addColumn<QString>("shown");          // FailStart's text in the run that read the file
  QTest::addColumn<QByteArray>("storedAgain"); // failstart after that run closed
  QTest::newRow("decimal") << QByteArray("3") << QString() << "60" << QByteArray("3");
  QTest::newRow("hex 0x") << QByteArray("0x4") << QString() << "90" << QByteArray("4");
  QTest::newRow("hex $") << QByteArray("$8") << QString() << "300" << QByteArray("8");
  QTest::newRow("minus one: no item") << QByteArray("-1") << QString() << "" << QByteArray("-1");
  // No item holds no number: OK stops, the dialog is cancelled and the file keeps what it held.
  QTest::newRow("beyond the list: no item") << QByteArray("9") << QString() << "" << QByteArray("9");
  QTest::newRow("not a number: default") << QByteArray("twenty") << QString() << "20" << QByteArray("1");
  QTest::newRow("typed value is not kept") << QByteArray("1") << "15"
                                           << "20" << QByteArray("-1");
  QTest::newRow("typed text equal to an item") << QByteArray("1") << "30"
                                               << "20" << QByteArray("-1");
}

void TestSettings::listIndexes() {
  QFETCH(QByteArray, stored);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QFETCH(QByteArray, storedAgain);
  AppFixture app({.startWindows = false});
  writeFile(app.iniFile(), "[ntrip]\nfailstart=" + stored + "\n");
  app.startWindows();
  QString seen;
  bool stopped = false;
  QTimer::singleShot(0, &app.ntrip(), [&] {
    seen = app.ntrip().restartIntervalBox->currentText();
    if (!typed.isEmpty())
      app.ntrip().restartIntervalBox->lineEdit()->setText(typed);
    app.ntrip().okButton->click();
    // No item, no number: the dialog stays open to be corrected, and is left.
    stopped = app.ntrip().isVisible();
    if (stopped)
      app.ntrip().cancelButton->click();
  });
  app.main().baseAction->trigger();
  QCOMPARE(seen, shown);
  QCOMPARE(stopped, shown.isEmpty());
  app.main().close();
  QVERIFY2(fileText(app.iniFile()).contains("\nfailstart=" + storedAgain + "\n"), fileText(app.iniFile()));
}

void TestSettings::handEditedFile() {
  AppFixture app({.startWindows = false});
  QByteArray const handEdited = "; written by hand\r\n"
                                "[Mine]\r\n"
                                "colour=blue\r\n"
                                "\r\n"
                                "[NTRIP]\r\n"
                                "PATH = 'u:@h.example:2101/M:S'\r\n"
                                "note: check the antenna\r\n"
                                "HostHist0=\"h.example\"\r\n"
                                "PosX = 1.25\r\n"
                                "OutMode=$3\r\n"
                                "\r\n"
                                "[Image]\r\n"
                                "Boot=\"/srv/images/boot.img\r\n";
  writeFile(app.iniFile(), handEdited);
  app.startWindows();
  QCOMPARE(app.settings().ntrip.casterPath, std::string("u:@h.example:2101/M:S"));
  QCOMPARE(app.settings().ntrip.hostHistory[0], std::string("h.example"));
  QCOMPARE(app.settings().ntrip.position[0], std::string("1.25"));
  QCOMPARE(app.settings().ntrip.outMode, 3);
  QCOMPARE(app.settings().images[0], std::string("\"/srv/images/boot.img"));
  app.main().close();
  // Known keys are updated where they stand, in the file's spelling; the rest stays as it was.
  QByteArray saved = fileText(app.iniFile());
  QList<QByteArray> lines = saved.split('\n');
  QCOMPARE(lines.mid(0, 12),
           (QList<QByteArray>{"; written by hand\r", "[Mine]\r", "colour=blue\r", "\r", "[NTRIP]\r",
                              "PATH=u:@h.example:2101/M:S\r", "note: check the antenna\r", "HostHist0=h.example\r",
                              "PosX = 1.25\r", "OutMode=3\r", "hosthist1=\r", "hosthist2=\r"}));
  QVERIFY(saved.contains("\r\n\r\n[Image]\r\nBoot=\"/srv/images/boot.img\r\nsystem=\r\nuser=\r\n[application]\r\n"));
  QCOMPARE(saved.count("[NTRIP]") + saved.count("[ntrip]"), 1);
  QCOMPARE(saved.count('\n'), saved.count("\r\n"));
  QCOMPARE(saved.count('='), 36 + 1);
}

void TestSettings::unchangedCloseRewritesTheSameFile() {
  AppFixture app;
  QByteArray first = restart(app);
  app.main().close();
  QCOMPARE(fileText(app.iniFile()), first);
}

void TestSettings::consoleExitLeavesTheFileAlone() {
  AppFixture app({.startWindows = false});
  QByteArray const before = "[ntrip]\nposx=7\n";
  writeFile(app.iniFile(), before);
  app.startWindows();
  app.settings().ntrip.position[0] = "8";
  app.type(QStringLiteral("exit"));
  QCOMPARE(fileText(app.iniFile()), before);
}

void TestSettings::failedSaveAsksBeforeClosing_data() {
  QTest::addColumn<messages::Answer>("answer");
  QTest::addColumn<bool>("closes");
  QTest::newRow("Yes closes without saving") << messages::Answer::Yes << true;
  QTest::newRow("No keeps the window open") << messages::Answer::No << false;
}

void TestSettings::failedSaveAsksBeforeClosing() {
  QFETCH(messages::Answer, answer);
  QFETCH(bool, closes);
  AppFixture app({.startWindows = false});
  QByteArray const before = "[ntrip]\nposx=7\n";
  writeFile(app.iniFile(), before);
  app.startWindows();
  // A folder where the new file is put together first blocks the save.
  QVERIFY(QDir(QFileInfo(app.iniFile()).path()).mkdir(QFileInfo(app.iniFile()).fileName() + ".new"));
  QSignalSpy closed(&app.main(), &MainWindow::closed);
  app.answers = {answer};
  app.main().close();
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].icon, messages::Icon::Error);
  QCOMPARE(app.boxes[0].buttons, messages::Buttons::YesNo);
  // The system's reason, in one sentence with the file's name.
#ifdef Q_OS_WIN
  QString const reason = QStringLiteral("denied.\n");
#else
  QString const reason = QStringLiteral("directory.\n");
#endif
  QVERIFY2(app.boxes[0].text.contains(app.iniFile()) && app.boxes[0].text.contains(reason) &&
               !app.boxes[0].text.contains(QStringLiteral("..")),
           qPrintable(app.boxes[0].text));
  QCOMPARE(closed.size(), closes ? 1 : 0);
  QCOMPARE(fileText(app.iniFile()), before);
  if (!closes) {
    // Once the way is clear, closing again saves.
    QVERIFY(QDir(QFileInfo(app.iniFile()).path()).rmdir(QFileInfo(app.iniFile()).fileName() + ".new"));
    app.main().close();
    QCOMPARE(closed.size(), 1);
    QVERIFY(fileText(app.iniFile()).contains("gxgga="));
  }
}

void TestSettings::passwordLivesInTheKeychain() {
#ifdef ROVANTA_NO_KEYCHAIN
  QSKIP("Built without a keychain: tst_no_keychain checks what saving a password says then.");
#endif
#ifndef Q_OS_WIN
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    QSKIP("No session bus, so no Secret Service: run under dbus-run-session with scripts/with-keyring.sh.");
#endif
  AppFixture app({.startWindows = false});
  // A password typed into the file by hand is used, then moved into the keychain by the next save.
  writeFile(app.iniFile(), "[ntrip]\npath=u:s3cr:et@h.example:2101/M:S\n");
  app.startWindows();
  QCOMPARE(app.settings().ntrip.casterPath, std::string("u:s3cr:et@h.example:2101/M:S"));
  QByteArray saved = restart(app);
  QVERIFY2(saved.contains("\npath=u:@h.example:2101/M:S\n"), saved.constData());
  QVERIFY(!saved.contains("s3cr"));
  QCOMPARE(app.settings().ntrip.casterPath, std::string("u:s3cr:et@h.example:2101/M:S"));
  QCOMPARE(app.boxes.size(), 0);

  // The keychain's password fills the path; a path emptied of it empties the entry.
  app.settings().ntrip.casterPath = "u:@h.example:2101/M:S";
  restart(app);
  QCOMPARE(app.settings().ntrip.casterPath, std::string("u:@h.example:2101/M:S"));
  QCOMPARE(app.boxes.size(), 0);
  app.stopWindows();

  // The keychain is asked only when the password is needed; a run that never needed it leaves the
  // entry as it is.
  QString const file = app.path(QStringLiteral("lazy.ini"));
  settings::SettingsStore given(file);
  given.load();
  given.values().ntrip.casterPath = "u:pw@h.example:2101/M:S";
  QCOMPARE(given.save().keychainProblem, QString());
  settings::SettingsStore unasked(file);
  unasked.load();
  QTest::qWait(100); // time enough for a read started on its own to answer
  QCOMPARE(unasked.values().ntrip.casterPath, std::string("u:@h.example:2101/M:S"));
  unasked.save();
  settings::SettingsStore asked(file);
  asked.load();
  asked.awaitPassword();
  QCOMPARE(asked.values().ntrip.casterPath, std::string("u:pw@h.example:2101/M:S"));
  asked.values().ntrip.casterPath = "u:@h.example:2101/M:S";
  asked.save();
}

void TestSettings::unreadableFileIsNamedAndLeftAlone_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason"); // the system's reason, as the start's message gives it
  QTest::newRow("a folder") << "folder"
#ifdef Q_OS_WIN
                            << "directory"
#else
                            << "Is a directory."
#endif
      ;
#ifdef Q_OS_UNIX
  QTest::newRow("a FIFO") << "fifo"
                          << "it is a FIFO, not a plain file.";
#endif
}

void TestSettings::unreadableFileIsNamedAndLeftAlone() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  AppFixture app({.startWindows = false});
  if (kind == QLatin1String("folder")) {
    QVERIFY(QDir().mkdir(app.iniFile()));
    writeFile(app.iniFile() + QStringLiteral("/kept.txt"), "mine");
  } else {
#ifdef Q_OS_UNIX
    QCOMPARE(::mkfifo(app.iniFile().toLocal8Bit().constData(), 0600), 0);
#endif
  }
  // Starts (neither aborts nor waits for a writer), says which file and why, and uses defaults.
  app.startWindows();
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].icon, messages::Icon::Error);
  QVERIFY2(app.boxes[0].text.contains(QStringLiteral("\"%1\"").arg(app.iniFile())) &&
               app.boxes[0].text.contains(reason) && !app.boxes[0].text.contains(QStringLiteral("..")),
           qPrintable(app.boxes[0].text));
  QCOMPARE(app.settings().ntrip.position[0], std::string("25.06186550"));

  // The close does not save over it: it names the file and asks.
  app.settings().ntrip.position[0] = "8";
  QSignalSpy closed(&app.main(), &MainWindow::closed);
  app.answers = {messages::Answer::No};
  app.main().close();
  QCOMPARE(app.boxes.size(), 2);
  QCOMPARE(app.boxes[1].buttons, messages::Buttons::YesNo);
  QVERIFY2(app.boxes[1].text.contains(QStringLiteral("\"%1\"").arg(app.iniFile())), qPrintable(app.boxes[1].text));
  QCOMPARE(closed.size(), 0);
  app.answers = {messages::Answer::Yes};
  app.main().close();
  QCOMPARE(closed.size(), 1);
  QFileInfo after(app.iniFile());
  if (kind == QLatin1String("folder"))
    QCOMPARE(fileText(app.iniFile() + QStringLiteral("/kept.txt")), QByteArray("mine"));
  QVERIFY(after.exists() && !after.isFile());
}

void TestSettings::readOnlyFileAsksBeforeClosing() {
  AppFixture app({.startWindows = false});
  QByteArray const before = "; my caster\n[ntrip]\nposx=7\n";
  writeFile(app.iniFile(), before);
  QVERIFY(
      QFile::setPermissions(app.iniFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  app.startWindows();
  QCOMPARE(app.boxes.size(), 0);
  QCOMPARE(app.settings().ntrip.position[0], std::string("7"));
  app.settings().ntrip.position[0] = "8";
  QSignalSpy closed(&app.main(), &MainWindow::closed);
  app.answers = {messages::Answer::No};
  app.main().close();
  QCOMPARE(app.boxes.size(), 1);
  QCOMPARE(app.boxes[0].buttons, messages::Buttons::YesNo);
  QVERIFY2(app.boxes[0].text.contains(app.iniFile()), qPrintable(app.boxes[0].text));
  QCOMPARE(closed.size(), 0);
  QCOMPARE(fileText(app.iniFile()), before);
  // Made writable again, the next close saves.
  QVERIFY(QFile::setPermissions(app.iniFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  app.main().close();
  QCOMPARE(closed.size(), 1);
  QVERIFY(fileText(app.iniFile()).startsWith("; my caster\n[ntrip]\nposx=8\n"));
}

void TestSettings::programFolderNotWritable() {
#ifndef Q_OS_UNIX
  QSKIP("A folder the user cannot write is made with POSIX permissions or a read-only mount here.");
#else
  QTemporaryDir dir;
  QString const program = dir.filePath(QStringLiteral("bin/rovanta"));
  QString const user = dir.filePath(QStringLiteral("config"));
  QString const beside = dir.filePath(QStringLiteral("bin/rovanta.ini"));
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bin")));
  writeFile(beside, "[ntrip]\nposx=7\n");
  QString const bin = dir.filePath(QStringLiteral("bin"));
  // Root writes any folder whatever its permissions, but not one on a read-only mount.
  bool mounted = false;
  if (::geteuid() == 0) {
    mounted =
        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), bin, bin}) == 0 &&
        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), bin}) == 0;
    if (!mounted) {
      QProcess::execute(QStringLiteral("umount"), {bin});
      QSKIP("Running as root, and no read-only mount could be made: the folder would be writable.");
    }
  } else {
    QVERIFY(QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  }
  auto restore = qScopeGuard([&] {
    if (mounted)
      QProcess::execute(QStringLiteral("umount"), {bin});
    QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  });
  Application::SettingsPlace place = Application::settingsPlace(program, user);
  QCOMPARE(place.readFrom, beside);
  QCOMPARE(place.file, user + QStringLiteral("/rovanta.ini"));
  settings::SettingsStore store(place.file, place.readFrom);
  store.load();
  QCOMPARE(store.values().ntrip.position[0], std::string("7"));
  store.values().ntrip.position[0] = "8";
  // The first save says where the settings went, once.
  QCOMPARE(store.save().movedFrom, beside);
  QCOMPARE(store.save().movedFrom, QString());
  QVERIFY(fileText(place.file).contains("\nposx=8\n"));
  QCOMPARE(fileText(beside), QByteArray("[ntrip]\nposx=7\n"));
  // From then on the user's own file is the one read.
  Application::SettingsPlace next = Application::settingsPlace(program, user);
  QCOMPARE(next.readFrom, next.file);
  QCOMPARE(next.file, place.file);
#endif
}

void TestSettings::bytesComeBackAsRead() {
  // Latin-1 letters in a file edited by hand, which are no UTF-8 (the system's code page here):
  // fields the user does not touch are written back byte for byte, in the file and in the script.
  AppFixture app({.startWindows = false});
  QByteArray const user = "J\xf6rg", host = "caster.m\xfcnchen.example", position = "48.1\xb0";
  writeFile(app.iniFile(), "[ntrip]\npath=" + user + ":@" + host + ":2101/M\xc4IN:$GPGGA,1\nhosthist0=" + host +
                               "\nposx=" + position +
                               "\n[application]\napp1=/opt/\xe9/viewer\n[image]\nboot=/img/b\xf6ot.img\n");
  app.startWindows();
  QTimer::singleShot(0, &app.ntrip(), [&] { app.ntrip().okButton->click(); });
  app.main().roverAction->trigger();
  QTimer::singleShot(0, &app.ntrip(), [&] { app.ntrip().okButton->click(); });
  app.main().baseAction->trigger();
  app.main().launcherAction->trigger();
  app.launcher().okButton->click();
  QTimer::singleShot(0, &app.flash(), [&] { app.flash().okButton->click(); });
  app.main().flashAction->trigger();
  QByteArray script = fileText(app.path(QString::fromLatin1(ntrip::kStartScriptName)));
  QVERIFY2(script.contains(user) && script.contains(host) && script.contains("M\xc4IN") && script.contains(position),
           script.constData());
  app.main().close();
  QByteArray saved = fileText(app.iniFile());
  for (QByteArray const &line :
       {"path=" + user + ":@" + host + ":2101/M\xc4IN:$GPGGA,1", "hosthist0=" + host, "posx=" + position,
        QByteArray("app1=/opt/\xe9/viewer"), QByteArray("boot=/img/b\xf6ot.img")})
    QVERIFY2(saved.contains("\n" + line + "\n"), saved.constData());
  QVERIFY2(!saved.contains("\xef\xbf\xbd"), saved.constData());
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
