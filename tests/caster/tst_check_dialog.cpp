// The options dialog's Check, end to end: a loopback caster, the findings in the dialog while it
// runs and after, the block in the pane, and no password in either.
#include "stream_caster.h"
#include "testkit/app_fixture.h"
#include "testkit/test_data.h"

#include "core/gnss/gnss_feed.h"
#include "main/application.h"
#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The password each test types. The tests then look for it verbatim in the pane, in the findings
// and in the caster's received request, so a hit anywhere means the raw password leaked there.
constexpr char kPassword[] = "pa55word!";

// The recorded stream that the loopback caster serves in the rover tests. The expected verdicts
// (station 0, MSM7 for GPS, GLONASS, Galileo and BeiDou, and a 1230 line) come from what this file
// holds.
QByteArray recorded() { return testData("rtcm3-pygpsdata-MIXED-RTCM3.log"); }

// Sets the dialog's widgets directly through its public members and points the check at loopback
// on the caster's port. The user "rover" and kPassword reappear later as the Basic credentials
// that the caster must receive.
void fill(NtripOptionsDialog &d, quint16 port, QString const &mountpoint) {
  d.addressBox->setEditText(QStringLiteral("127.0.0.1"));
  d.portEdit->setText(QString::number(port));
  d.mountpointBox->setEditText(mountpoint);
  d.userEdit->setText(QStringLiteral("rover"));
  d.passwordEdit->setText(QString::fromLatin1(kPassword));
}

} // namespace

// Lets StreamCaster::Style travel as a QTest data column in baseCheck_data.
Q_DECLARE_METATYPE(StreamCaster::Style)

class TestCheckDialog : public QObject {
  Q_OBJECT

private slots:
  void roverCheck();
  void receiversOwnFix();
  void verdictFirstWhileRunning();
  void baseCheck_data();
  void baseCheck();
  void cancelEndsTheCheck();
};

// Runs a rover check against a chunked NTRIP 2 caster, then compares the findings, their
// accessible description, the pane block and the request the caster received.
void TestCheckDialog::roverCheck() {
  AppFixture app;
  StreamCaster caster(StreamCaster::Style::Version2Chunked, recorded(), "Mount1");
  // Read before the dialog opens, so that the last comparison can show that a check writes nothing
  // to the settings.
  std::string pathBefore = app.settings().ntrip.casterPath;
  QString findings, description;
  // The lambda runs while the dialog is open. Results are copied into the captured strings so they
  // can be compared after openNtripThrough returns.
  app.openNtripThrough(app.main().roverAction, [&] {
    NtripOptionsDialog &d = app.ntrip();
    QVERIFY(d.checkButton->isVisible());
    QCOMPARE(d.checkButton->text(), QStringLiteral("&Check"));
    QVERIFY(!d.checkFindings->isVisible());
    fill(d, caster.port(), "Mount1");
    // This typed position is where the rover stands for the distance. Its latitude of 32°06.0000'
    // is 2.05' north of the station's 32°03.94995', which gives the 3.8 km in the verdict.
    d.sentenceEdit->setText("$GPGGA,085924.000,3206.0000,N,03446.4300,E,1,12,0.8,50.0,M,17.0,M,,*5B");
    d.checkButton->click();
    QVERIFY(d.checkFindings->isVisible());
    // The check runs asynchronously. qWaitFor keeps processing events while it polls, for up to 15
    // s.
    QVERIFY(QTest::qWaitFor([&] { return !d.checkRunning(); }, 15000));
    findings = d.checkFindings->toPlainText();
    description = d.checkFindings->accessibleDescription();
  });
  QVERIFY2(findings.startsWith("Corrections OK: RTCM 3.x, GPS GLONASS Galileo BeiDou (MSM7), station 0 at 3.8 km"),
           qPrintable(findings));
  QVERIFY(findings.contains("1230 GLONASS code-phase biases"));
  // The accessible description carries only the verdict, which is the first line of the findings.
  QCOMPARE(description, findings.section('\n', 0, 0));
  QString block = QStringLiteral("Caster check: 127.0.0.1:%1/Mount1 (rover)").arg(caster.port());
  // The pane block's header names host, port, mountpoint and role, and carries no user or
  // password.
  QVERIFY(app.waitForPane(block));
  QVERIFY(app.waitForPane("  Corrections OK: RTCM 3.x"));
  QVERIFY(!app.pane().contains(kPassword));
  QVERIFY(!findings.contains(kPassword));
  // The password went to the caster in the Authorization header alone.
  QVERIFY(caster.received.first().contains("Authorization: Basic " + QByteArray("rover:pa55word!").toBase64()));
  // No other part of the request, such as the URL, may carry the password unencoded.
  QVERIFY(!caster.received.first().contains(kPassword));
  // Checking stores nothing: cancelled, the caster path is as it was.
  QCOMPARE(app.settings().ntrip.casterPath, pathBefore);
}

// The receiver's own fix is used for the distance in place of the typed GGA sentence.
void TestCheckDialog::receiversOwnFix() {
  AppFixture app;
  StreamCaster caster(StreamCaster::Style::Icy, recorded(), "Mount1");
  QString findings;
  app.openNtripThrough(app.main().roverAction, [&] {
    NtripOptionsDialog &d = app.ntrip();
    fill(d, caster.port(), "Mount1");
    d.sentenceEdit->setText("$GPGGA,085924.000,3206.0000,N,03446.4300,E,1,12,0.8,50.0,M,17.0,M,,*5B");
    // The receiver's own fix, about 104 km north of the station, wins over the typed sentence. It
    // comes once the dialog is open: the link settling at start-up clears the fix state.
    app.application().gnss().take("$GPGGA,085924.000,3300.0000,N,03446.4300,E,1,12,0.8,50.0,M,17.0,M,,*64\r\n");
    // The fix must be recorded in the GNSS state before Check is clicked, or the typed sentence
    // would be used instead.
    QVERIFY(QTest::qWaitFor([&] { return app.application().gnss().state().lastFix.has_value(); }, 5000));
    d.checkButton->click();
    QVERIFY(QTest::qWaitFor([&] { return !d.checkRunning(); }, 15000));
    findings = d.checkFindings->toPlainText();
  });
  QVERIFY2(findings.startsWith("Corrections OK: RTCM 3.x, GPS GLONASS Galileo BeiDou (MSM7), station 0 at 103.9 km"),
           qPrintable(findings));
  // 103.9 km is over the 30 km limit, so the findings add this warning after the verdict line.
  QVERIFY2(findings.contains("The station is 103.9 km from the rover (the receiver's last fix): that is long for "
                             "single-base RTK (over 30 km); a fix will be slow to come or will not come."),
           qPrintable(findings));
}

// While a slow check runs, the findings must open with a real verdict and not with a progress
// placeholder.
void TestCheckDialog::verdictFirstWhileRunning() {
  AppFixture app;
  // One byte a millisecond: the check runs for seconds, its findings refreshed meanwhile.
  StreamCaster caster(StreamCaster::Style::Drip, recorded(), "Mount1");
  QString during, description;
  app.openNtripThrough(app.main().roverAction, [&] {
    NtripOptionsDialog &d = app.ntrip();
    fill(d, caster.port(), "Mount1");
    d.checkButton->click();
    // "Still checking..." as the last line marks an interim refresh.
    QVERIFY(QTest::qWaitFor([&] { return d.checkFindings->toPlainText().endsWith("\nStill checking..."); }, 10000));
    during = d.checkFindings->toPlainText();
    description = d.checkFindings->accessibleDescription();
    // Confirms that the captured text came from the running state and not from a finished check.
    QVERIFY(d.checkRunning());
  });
  QCOMPARE(description, during.section('\n', 0, 0));
  // The first line must be a finding in its own right, not "Checking" or "Still checking" put
  // ahead of it.
  QVERIFY2(!during.startsWith("Checking") && !during.startsWith("Still"), qPrintable(during));
}

// Covers the base-side check: a refused password in ntrip1 mode, an accepted base in http mode,
// and rtsp, which the check does not cover.
void TestCheckDialog::baseCheck_data() {
  QTest::addColumn<StreamCaster::Style>("style");
  QTest::addColumn<QString>("mode");
  QTest::addColumn<QString>("verdict");
  QTest::newRow("ntrip1, bad password") << StreamCaster::Style::BaseBadPassword << "ntrip1"
                                        << "The caster refused the password for Mount1 (\"ERROR - Bad Password\").";
  QTest::newRow("http, accepted") << StreamCaster::Style::BaseAccepted << "http"
                                  << "The caster accepted the base for Mount1 (\"HTTP 200 OK\").";
  QTest::newRow("rtsp") << StreamCaster::Style::BaseAccepted << "rtsp"
                        << "The check covers only the NTRIP modes (\"ntrip1\" and \"http\"), not \"rtsp\".";
}

// For a base check the findings consist of the verdict alone, so they are compared exactly.
void TestCheckDialog::baseCheck() {
  QFETCH(StreamCaster::Style, style);
  QFETCH(QString, mode);
  QFETCH(QString, verdict);
  AppFixture app;
  // The caster gets an empty byte stream here; only its reply to the base's request is tested.
  StreamCaster caster(style, {}, "Mount1");
  QString findings;
  app.openNtripThrough(app.main().baseAction, [&] {
    NtripOptionsDialog &d = app.ntrip();
    fill(d, caster.port(), "Mount1");
    // Selects the output mode by its label. If findText returned -1, the box would be left with no
    // selection.
    d.outputModeBox->setCurrentIndex(d.outputModeBox->findText(mode));
    d.checkButton->click();
    // Waits until the check has stopped and its placeholder has been replaced, so the captured
    // text is the final verdict.
    QVERIFY(QTest::qWaitFor([&] { return !d.checkRunning() && !d.checkFindings->toPlainText().startsWith("Checking"); },
                            15000));
    findings = d.checkFindings->toPlainText();
  });
  QCOMPARE(findings, verdict);
  QVERIFY(app.waitForPane(QStringLiteral("Caster check: 127.0.0.1:%1/Mount1 (base)").arg(caster.port())));
  // In the pane, each finding is indented by two spaces under the block header.
  QVERIFY(app.waitForPane("  " + verdict));
  QVERIFY(!app.pane().contains(kPassword));
}

// Cancelling the dialog must stop a check that is still waiting on a caster that never answers.
void TestCheckDialog::cancelEndsTheCheck() {
  AppFixture app;
  // Stalls takes the request and never replies, so the check cannot end by itself.
  StreamCaster caster(StreamCaster::Style::Stalls, {}, "Mount1");
  bool runningBefore = false, runningAfter = true;
  app.openNtripThrough(app.main().roverAction, [&] {
    NtripOptionsDialog &d = app.ntrip();
    fill(d, caster.port(), "Mount1");
    d.checkButton->click();
    // One received request means the check is under way before the cancel.
    QVERIFY(QTest::qWaitFor([&] { return caster.received.size() == 1; }, 5000));
    runningBefore = d.checkRunning();
    d.cancelButton->click();
    // Read right after the click, with no event processing in between, so the check must stop
    // during the cancel itself.
    runningAfter = d.checkRunning();
  });
  QVERIFY(runningBefore);
  QVERIFY(!runningAfter);
  // Leaves time for any late result to arrive; none may reach the pane as a block.
  QTest::qWait(300);
  QVERIFY(!app.pane().contains("Caster check:"));
}

// QTEST_MAIN creates a full QApplication, which the dialog and main window need.
QTEST_MAIN(TestCheckDialog)
#include "tst_check_dialog.moc"
