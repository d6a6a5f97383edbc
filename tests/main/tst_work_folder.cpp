// Where the program works when it is started from a folder without adbtool/ (an installed Rovanta
// started from the desktop or an empty folder).
#include "main/work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeTool(QString const &path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\n");
  file.close();
  QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class TestWorkFolder : public QObject {
  Q_OBJECT

  QTemporaryDir root_;
  QString start_, home_, bin_;
  QByteArray previousPath_;
  QString previousDir_;

private slots:
  void init() {
    QVERIFY(root_.isValid());
    QDir root(root_.path());
    for (char const *name : {"start", "home", "bin"})
      QVERIFY(root.mkpath(QLatin1String(name)));
    start_ = root.filePath(QStringLiteral("start"));
    home_ = root.filePath(QStringLiteral("home"));
    bin_ = root.filePath(QStringLiteral("bin"));
    previousPath_ = qgetenv("PATH");
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(start_));
  }

  void cleanup() {
    QDir::setCurrent(previousDir_);
    qputenv("PATH", previousPath_);
    QVERIFY(QDir(root_.path()).removeRecursively());
  }

  // Which of the system's tools are on the PATH, what the current folder and the work folder
  // already hold, and where the program ends up working.
  void enters_data() {
    QTest::addColumn<QStringList>("toolsOnPath");
    QTest::addColumn<bool>("adbtoolHere");
    QTest::addColumn<bool>("moves");
    QTest::newRow("empty folder, tools installed") << QStringList{"adb", "fastboot"} << false << true;
    QTest::newRow("adbtool here") << QStringList{"adb", "fastboot"} << true << false;
    QTest::newRow("no fastboot on the PATH") << QStringList{"adb"} << false << false;
    QTest::newRow("no tools at all") << QStringList{} << false << false;
  }
  void enters() {
    QFETCH(QStringList, toolsOnPath);
    QFETCH(bool, adbtoolHere);
    QFETCH(bool, moves);
    for (QString const &tool : toolsOnPath)
      writeTool(bin_ + u'/' + tool);
    qputenv("PATH", bin_.toLocal8Bit());
    if (adbtoolHere)
      QVERIFY(QDir(start_).mkdir(QStringLiteral("adbtool")));

    QString const work = enterWorkFolder(home_);

    QString const expected = moves ? home_ + QStringLiteral("/rovanta-work") : QString();
    QCOMPARE(work, expected);
    QCOMPARE(QDir::currentPath(), moves ? expected : start_);
    if (!moves)
      return;
    for (QString const tool : {"adb", "fastboot"})
      QCOMPARE(QFileInfo(expected + QStringLiteral("/adbtool/") + tool).symLinkTarget(), bin_ + u'/' + tool);
  }

  // A second start finds the folder ready; a vendor's own tool put in place of a link, or a link the
  // user pointed elsewhere, stays as it is.
  void keepsWhatIsThere() {
    writeTool(bin_ + QStringLiteral("/adb"));
    writeTool(bin_ + QStringLiteral("/fastboot"));
    qputenv("PATH", bin_.toLocal8Bit());
    QString const adbtool = home_ + QStringLiteral("/rovanta-work/adbtool");
    QVERIFY(QDir().mkpath(adbtool));
    writeTool(adbtool + QStringLiteral("/adb"));
    QVERIFY(QFile::link(QStringLiteral("/nowhere/fastboot"), adbtool + QStringLiteral("/fastboot")));

    QCOMPARE(enterWorkFolder(home_), home_ + QStringLiteral("/rovanta-work"));
    QVERIFY(!QFileInfo(adbtool + QStringLiteral("/adb")).isSymLink());
    QCOMPARE(QFileInfo(adbtool + QStringLiteral("/fastboot")).symLinkTarget(), QStringLiteral("/nowhere/fastboot"));

    QVERIFY(QDir::setCurrent(start_));
    QCOMPARE(enterWorkFolder(home_), home_ + QStringLiteral("/rovanta-work"));
  }
};

QTEST_GUILESS_MAIN(TestWorkFolder)
#include "tst_work_folder.moc"
