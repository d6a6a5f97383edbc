// From the NTRIP options dialog to the built browser and back: "&Ntrip..." starts srctblbrows, it
// fetches the table from a test caster, a row is chosen, and Address, Port and Mountpoint fill in.
#include "test_caster.h"
#include "testkit/app_fixture.h"
#include "testkit/test_data.h"

#include "core/settings/caster_path.h"
#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The built browser on PATH, started with its --choose option so that the row is chosen without a
// person, recording the command line the dialog gave it.
class ChoosingBrowser {
public:
  explicit ChoosingBrowser(QString const &mountpoint) : path_(qgetenv("PATH")) {
    QFile script(dir_.filePath(QStringLiteral("srctblbrows")));
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" > '" + arguments().toLocal8Bit() +
                 "'\nexec '" ROVANTA_BROWSER "' \"$@\" --choose '" + mountpoint.toLocal8Bit() + "'\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    qputenv("PATH", dir_.path().toLocal8Bit() + ':' + path_);
  }
  ~ChoosingBrowser() { qputenv("PATH", path_); }
  ChoosingBrowser(ChoosingBrowser const &) = delete;
  ChoosingBrowser &operator=(ChoosingBrowser const &) = delete;

  QString arguments() const { return dir_.filePath(QStringLiteral("arguments")); }

private:
  QTemporaryDir dir_;
  QByteArray path_;
};

} // namespace

class TestBrowserEndToEnd : public QObject {
  Q_OBJECT

private slots:
  void builtBesideRovanta();
  void roverChoosesAMountpoint();
  void baseChoosesAMountpoint();
};

// The dialog looks for the browser beside Rovanta first.
void TestBrowserEndToEnd::builtBesideRovanta() {
  QCOMPARE(QFileInfo(QStringLiteral(ROVANTA_BROWSER)).absolutePath(),
           QFileInfo(QStringLiteral(ROVANTA_PROGRAM)).absolutePath());
}

void TestBrowserEndToEnd::roverChoosesAMountpoint() {
  TestCaster caster(TestCaster::Style::Version2Chunked, testData("euref_ip.sourcetable"));
  ChoosingBrowser browser(QStringLiteral("WTZR00DEU0"));
  AppFixture app;
  app.settings().ntrip.casterPath = "olduser:oldpw@a.example:2101/OLD:" + std::string(settings::kDefaultSentence);
  QStringList fields;
  app.openNtripThrough(app.main().roverAction, [&] {
    NtripOptionsDialog &dialog = app.ntrip();
    dialog.addressBox->setEditText(QStringLiteral("127.0.0.1"));
    dialog.portEdit->setText(QString::number(caster.port()));
    QTest::mouseClick(dialog.browseButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog.mountpointBox->currentText(), QStringLiteral("WTZR00DEU0"),
                              30000 * testSlowdown());
    fields = {dialog.addressBox->currentText(), dialog.portEdit->text(),     dialog.mountpointBox->currentText(),
              dialog.userEdit->text(),          dialog.passwordEdit->text(), dialog.sentenceEdit->text()};
  });
  QCOMPARE(fields, (QStringList{"127.0.0.1", QString::number(caster.port()), "WTZR00DEU0", "", "oldpw",
                                QString::fromLatin1(settings::kDefaultSentence)}));
  // The rover's sentence gave the browser its position.
  QFile arguments(browser.arguments());
  QVERIFY(arguments.open(QIODevice::ReadOnly));
  QCOMPARE(arguments.readAll(),
           "127.0.0.1:" + QByteArray::number(caster.port()) + " --position 25.061893,121.645764\n");
  QCOMPARE(caster.requests.size(), 1);
}

void TestBrowserEndToEnd::baseChoosesAMountpoint() {
  TestCaster caster(TestCaster::Style::Version1Length, testData("rbmc_sourcetable.txt"));
  ChoosingBrowser browser(QStringLiteral("POLI1"));
  AppFixture app;
  QString mountpoint;
  app.openNtripThrough(app.main().baseAction, [&] {
    NtripOptionsDialog &dialog = app.ntrip();
    dialog.addressBox->setEditText(QStringLiteral("127.0.0.1"));
    dialog.portEdit->setText(QString::number(caster.port()));
    dialog.browseButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog.mountpointBox->currentText(), QStringLiteral("POLI1"), 30000 * testSlowdown());
  });
  // A base sends no position: its sentence is not in use.
  QFile arguments(browser.arguments());
  QVERIFY(arguments.open(QIODevice::ReadOnly));
  QCOMPARE(arguments.readAll(), "127.0.0.1:" + QByteArray::number(caster.port()) + "\n");
}

QTEST_MAIN(TestBrowserEndToEnd)
#include "tst_browser_end_to_end.moc"
