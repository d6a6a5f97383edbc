// The browser's window offscreen, fed by a test caster on the loopback interface in each way real
// casters answer: every record listed, the faults named, sorting, filtering, and the hand-back.
#include "srctblbrows/mountpoint_model.h"
#include "srctblbrows/source_table_window.h"
#include "test_caster.h"
#include "testkit/app_fixture.h"
#include "testkit/test_data.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <memory>

using srctbl::MountpointModel;
using srctbl::SourceTableWindow;
using Style = TestCaster::Style;

// Registers Style with Qt's meta-type system so that QTest::addColumn<Style> and QFETCH can carry
// answer styles through the data rows of answerStyles, faults and the others.
Q_DECLARE_METATYPE(Style)

namespace {

// Five streams whose fields differ in the ways the toggles and sorting look at.
QByteArray const kSmallTable = "STR;R32;Alpha;RTCM 3.2;1004(1);2;GPS;N;DEU;50.0;8.0;0;0;g;none;B;N;9600;\r\n"
                               "STR;R23;Bravo;RTCM 2.3;1(1);1;GPS;N;DEU;51.0;8.0;1;0;g;none;B;N;10400;\r\n"
                               "STR;CMR;Charlie;CMR+;;2;GPS;N;DEU;52.0;8.0;0;1;g;none;B;Y;800;\r\n"
                               "STR;R3X;Delta;RTCM3;;2;GPS;N;AUT;;;1;0;g;none;B;N;200;\r\n"
                               "STR;NOPOS;Echo;RTCM 3.3;;2;GPS;N;DEU;abc;8.0;;0;g;none;B;;;\r\n"
                               "STR;BAD:NAME;Foxtrot;RTCM 3.2;;2;GPS;N;DEU;60.0;8.0;0;0;g;none;B;N;1;\r\n"
                               "ENDSOURCETABLE\r\n";

// Stretches every fetch timeout by testSlowdown(); 10000 ms with a slowdown of 3 becomes 30000 ms.
// faults() passes scaled(1000), so its stall texts name testSlowdown() seconds, matching the
// "seconds" string built in faults_data.
std::chrono::milliseconds scaled(int ms) { return std::chrono::milliseconds(ms * testSlowdown()); }
// The longest any test waits for something asynchronous: 20 s times the slowdown, as the plain int
// that QTest's waiting functions take.
int waitMs() { return 20000 * testSlowdown(); }

// The widget a screen reader calls `name`: by its accessible name, or else by its text.
template <typename Widget> Widget *named(QWidget *root, QString const &name) {
  // Both passes search the same list, and the first pass runs to the end before the second starts.
  // So an accessible name always wins over another widget whose visible text happens to be the
  // same word.
  QList<Widget *> widgets = root->findChildren<Widget *>();
  for (Widget *widget : widgets)
    if (widget->accessibleName() == name)
      return widget;
  // Only widgets without an accessible name are matched by text. The '&' of a mnemonic is
  // stripped, so "&Refresh" matches "Refresh". A widget with no text property yields an empty
  // string and never matches a non-empty name.
  for (Widget *widget : widgets)
    if (widget->accessibleName().isEmpty() && widget->property("text").toString().remove(QLatin1Char('&')) == name)
      return widget;
  // qFatal ends the whole test process, so a control that cannot be found stops every test at once
  // instead of handing a null pointer to the caller. That is also why no return follows.
  qFatal("no widget named %s", qPrintable(name));
}

// Found by object name rather than by named(), because this label's accessible name is whatever
// message it shows (accessibleNames checks that).
QLabel *statusLabel(QWidget *window) { return window->findChild<QLabel *>(QStringLiteral("status")); }

// One window fetching from one test caster; the paths it hands back are kept.
struct Browser {
  // The caster is built in the initialiser list and is declared before window, so it already
  // listens when the constructor body reads its address. The defaults give the two fetch timeouts
  // 10 s and 15 s, both scaled.
  explicit Browser(Style style, QByteArray table = kSmallTable, QStringList extra = {},
                   srctbl::FetchTimeouts timeouts = {scaled(10000), scaled(15000)})
      : caster(style, std::move(table)) {
    // The caster's address is always the first word, and the options in extra follow it, as on a
    // real command line.
    std::vector<std::string> words{caster.address().toStdString()};
    for (QString const &word : extra)
      words.push_back(word.toStdString());
    // The callback captures this, so a Browser must stay where it was built. It records every path
    // and answers with handBackWorks as it is at call time, so a test may change that field after
    // construction (handBackNotTaken).
    window = std::make_unique<SourceTableWindow>(
        srctbl::parseBrowserArguments(words),
        [this](std::string const &path, QWidget &) {
          handedBack << QString::fromStdString(path);
          return handBackWorks;
        },
        timeouts);
    // Shown so that focus, visibility, Tab order and mouse clicks in the tests act on a real
    // window on the offscreen platform.
    window->show();
  }

  // Each call searches the window again by the accessible name "Mountpoints", so the pointer is
  // never stale after a refresh.
  QTableView *table() const { return named<QTableView>(window.get(), QStringLiteral("Mountpoints")); }
  QString status() const { return statusLabel(window.get())->text(); }
  QString count() const { return window->findChild<QLabel *>(QStringLiteral("count"))->text(); }
  QPushButton *refresh() const { return named<QPushButton>(window.get(), QStringLiteral("Refresh")); }
  // The tests treat a disabled Refresh button as a fetch in progress. Every wait below keys on
  // this.
  bool fetching() const { return !refresh()->isEnabled(); }
  // Mountpoints in the order shown.
  QStringList rows() const {
    // Reads through the view's model, so the names come in the sorted and filtered order on screen
    // rather than in the caster's order. distanceSort and numbersSortAsNumbers rely on this.
    QStringList names;
    for (int row = 0; row < table()->model()->rowCount(); ++row)
      names << table()->model()->index(row, MountpointModel::Mountpoint).data().toString();
    return names;
  }
  QString selected() const {
    // selectedRows() gives one column-0 index per fully selected row. An empty string stands for
    // no selection, which filterText compares with shown.value(0) when no row is left.
    QModelIndexList rows = table()->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : rows.front().data().toString();
  }
  // True once the fetch has ended, false when it is still going after the longest wait.
  bool waitUntilFetched() const {
    // qWaitFor keeps processing events while it polls, so the window's socket and timers go on
    // running during the wait.
    return QTest::qWaitFor([this] { return !fetching(); }, waitMs());
  }

  TestCaster caster;
  std::unique_ptr<SourceTableWindow> window;
  // Every path the window offered to the callback, in order. A path the callback refused is
  // recorded too, so handBackNotTaken can count exactly one attempt.
  QStringList handedBack;
  // Returned by the callback. Setting it to false makes the window see the hand-back as not taken.
  bool handBackWorks = true;
};

} // namespace

// QTest runs the private slots in declaration order. A slot ending in _data fills the rows for the
// slot of the same name, which runs once per row.
class TestBrowserWindow : public QObject {
  Q_OBJECT

private slots:
  void answerStyles_data();
  void answerStyles();
  void requests();
  void faults_data();
  void faults();
  void commandLineFault();
  void longArgumentKeepsTheWindowsSize_data();
  void longArgumentKeepsTheWindowsSize();
  void failedRefreshKeepsTheRows();
  void cancelFetching();
  void distanceSort();
  void distanceSortOnTheRealTable();
  void numbersSortAsNumbers();
  void filterAndToggles_data();
  void filterAndToggles();
  void filterText_data();
  void filterText();
  void enterHandsBackThePath();
  void doubleClickAndOk();
  void cancelHandsNothingBack();
  void choiceThatCannotBeHandedBack();
  void handBackNotTaken();
  void chooseOption();
  void keyboardReachesEveryControl();
  void accessibleNames();
  void theBuiltProgram();
};

// Crosses the seven answer styles with both real tables, giving 14 rows. The kind column is the
// text the window appends to its status line to say how the caster answered.
void TestBrowserWindow::answerStyles_data() {
  QTest::addColumn<Style>("style");
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("streams");
  QTest::addColumn<int>("casters");
  QTest::addColumn<int>("networks");
  QTest::addColumn<QString>("kind");
  // The expected counts per file. answerStyles checks the same counts against the three tables of
  // the window, and TestSourceTable::realTables checks them against the parser.
  struct Table {
    char const *file;
    int streams, casters, networks;
  };
  // For each table, the first four styles end with the NTRIP 2.0 request. The last three need the
  // NTRIP 1.0 request, as their kind text says.
  for (Table table : {Table{"euref_ip.sourcetable", 221, 5, 3}, Table{"rbmc_sourcetable.txt", 139, 2, 1}}) {
    // Captures table by reference, so each row takes the file of the current loop pass. The row
    // name joins the style and the file so that a failure names both.
    auto row = [&](char const *name, Style style, char const *kind) {
      QTest::addRow("%s, %s", name, table.file)
          << style << table.file << table.streams << table.casters << table.networks << kind;
    };
    row("2.0 chunked", Style::Version2Chunked, "HTTP 200, chunked to the NTRIP 2.0 request");
    row("1.0 with length", Style::Version1Length, "SOURCETABLE 200 OK to the NTRIP 2.0 request");
    row("bare records", Style::BareRecords, "records without a status line to the NTRIP 2.0 request");
    row("HTTP to the end", Style::HttpUntilEnd, "HTTP 200 to the NTRIP 2.0 request");
    row("ICY for 2.0", Style::IcyToVersion2, "SOURCETABLE 200 OK to the NTRIP 1.0 request");
    row("closes on 2.0", Style::ClosesOnVersion2, "SOURCETABLE 200 OK to the NTRIP 1.0 request");
    row("400 for 2.0", Style::BadRequestOnVersion2, "SOURCETABLE 200 OK to the NTRIP 1.0 request");
  }
}

void TestBrowserWindow::answerStyles() {
  QFETCH(Style, style);
  QFETCH(int, casters);
  QFETCH(int, networks);
  QFETCH(QString, kind);
  QFETCH(QString, file);
  QFETCH(int, streams);
  // The test caster serves the file's bytes as they are, in the given style.
  Browser browser(style, testData(file.toLatin1().constData()));
  QVERIFY(browser.waitUntilFetched());
  // Status format for a good fetch, e.g. "221 mountpoints, 5 casters and 3 networks (HTTP 200,
  // chunked to the NTRIP 2.0 request)".
  QCOMPARE(browser.status(), QStringLiteral("%1 mountpoints, %2 casters and %3 networks (%4)")
                                 .arg(streams)
                                 .arg(casters)
                                 .arg(networks)
                                 .arg(kind));
  QCOMPARE(browser.table()->model()->rowCount(), streams);
  // No filter is set yet, so the shown and total counts are the same number.
  QCOMPARE(browser.count(), QStringLiteral("%1 of %1 mountpoints").arg(streams));
  QCOMPARE(named<QTableView>(browser.window.get(), QStringLiteral("Casters"))->model()->rowCount(), casters);
  QCOMPARE(named<QTableView>(browser.window.get(), QStringLiteral("Networks"))->model()->rowCount(), networks);
  // Every mountpoint of the file is listed, none twice.
  QStringList expected;
  // The expected names come straight from the file's STR lines, without the parser: field 1 of
  // every line starting with "STR;". A trailing CR would land only in the last field, never in
  // field 1.
  for (QByteArray const &line : testData(file.toLatin1().constData()).split('\n'))
    if (line.startsWith("STR;"))
      expected << QString::fromLatin1(line.split(';').at(1));
  QStringList shown = browser.rows();
  // Sorting both lists compares them as multisets. Order does not matter, but a missing, extra or
  // doubled mountpoint fails.
  expected.sort();
  shown.sort();
  QCOMPARE(shown, expected);
}

// IcyToVersion2 turns down the NTRIP 2.0 request, so the window must send exactly two requests:
// first the 2.0 one, then the 1.0 one.
void TestBrowserWindow::requests() {
  Browser browser(Style::IcyToVersion2);
  QVERIFY(browser.waitUntilFetched());
  QCOMPARE(browser.caster.requests.size(), 2);
  // The NTRIP 2.0 request is HTTP/1.1 with Host, Ntrip-Version, the build's User-Agent and
  // Connection: close, each byte compared.
  QCOMPARE(browser.caster.requests[0], "GET / HTTP/1.1\r\nHost: " + browser.caster.address().toLatin1() +
                                           "\r\nNtrip-Version: Ntrip/2.0\r\nUser-Agent: NTRIP Rovanta/" ROVANTA_VERSION
                                           "\r\nConnection: close\r\n\r\n");
  // The 1.0 fallback is HTTP/1.0 with only the User-Agent, and no Host or Ntrip-Version header.
  QCOMPARE(browser.caster.requests[1],
           QByteArray("GET / HTTP/1.0\r\nUser-Agent: NTRIP Rovanta/" ROVANTA_VERSION "\r\n\r\n"));
}

// %1 in a reason stands for the caster's port and %2 for the bytes received; faults() fills both.
// Only the binary stream row expects a second request; every other fault ends the fetch after the
// first.
void TestBrowserWindow::faults_data() {
  QTest::addColumn<Style>("style");
  QTest::addColumn<QString>("expectedReason");
  QTest::addColumn<int>("requests");
  // faults() sets both timeouts to scaled(1000), which is testSlowdown() seconds. With a slowdown
  // of 2 the stall text reads "within 2 s".
  QString seconds = QString::number(testSlowdown());
  QTest::newRow("404") << Style::NotFound << "HTTP 404 Not Found" << 1;
  QTest::newRow("401") << Style::Unauthorized << "401 Unauthorized (this caster wants a login for its table)" << 1;
  QTest::newRow("binary stream") << Style::Binary << "the caster sent a data stream, not a table" << 2;
  QTest::newRow("stalls") << Style::Stalls << "no answer from 127.0.0.1:%1 within " + seconds + " s" << 1;
  QTest::newRow("stops sending") << Style::StopsSending
                                 << "the caster stopped sending for " + seconds + " s (%2 bytes received)" << 1;
  QTest::newRow("web page") << Style::WebPage << "the caster answered with text/html, not a source table" << 1;
  QTest::newRow("too large") << Style::Oversize << "the table is larger than 32 MiB" << 1;
}

// Each fault is served with the real table as the body, so the bytes-received count of the
// StopsSending row depends on that file's size.
void TestBrowserWindow::faults() {
  QFETCH(QString, expectedReason);
  QFETCH(int, requests);
  QFETCH(Style, style);
  QByteArray table = testData("euref_ip.sourcetable");
  // Both timeouts are 1 s scaled, so the stall and stop-sending rows end quickly instead of after
  // the 10 s and 15 s defaults.
  Browser browser(style, table, {}, {scaled(1000), scaled(1000)});
  QVERIFY(browser.waitUntilFetched());
  // The expected byte count is the 45-byte HTTP/1.0 header plus half the table, rounded down. A
  // 10,001-byte table gives 45 + 5000 = 5045.
  QString half = QString::number(QByteArrayLiteral("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n").size() +
                                 table.size() / 2);
  // replace is used rather than arg: for a row with only %2, arg would fill %2 with the port. Rows
  // without either placeholder pass through unchanged.
  QString reason = expectedReason.replace(QStringLiteral("%1"), QString::number(browser.caster.port()));
  QCOMPARE(browser.status(),
           QStringLiteral("Could not fetch the table: %1.").arg(reason.replace(QStringLiteral("%2"), half)));
  QCOMPARE(browser.caster.requests.size(), requests);
  // A first fetch that fails leaves the model empty, so the count reads zero of zero.
  QCOMPARE(browser.count(), QStringLiteral("0 of 0 mountpoints"));
}

void TestBrowserWindow::commandLineFault() {
  // With no words at all, the title shows an empty address and the default port 2101. The status
  // repeats the usage line instead of reporting a network fault.
  SourceTableWindow refused(srctbl::parseBrowserArguments({}), [](std::string const &, QWidget &) { return true; });
  QCOMPARE(refused.windowTitle(), QStringLiteral("NTRIP Source Table - :2101"));
  QCOMPARE(statusLabel(&refused)->text(),
           QStringLiteral("Cannot fetch a table: no caster address given. Start the browser as srctblbrows "
                          "ADDRESS:PORT [--position LAT,LON] [--choose MOUNTPOINT]"));

  // A port nobody listens on.
  quint16 port = 0;
  {
    // Listening picks a free port from the system. The block then destroys the server, so by the
    // time the window connects nothing listens there and the connection is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    port = closed.serverPort();
  }
  std::string caster = "127.0.0.1:" + std::to_string(port);
  SourceTableWindow window(srctbl::parseBrowserArguments({caster}),
                           [](std::string const &, QWidget &) { return true; });
  QCOMPARE(window.windowTitle(), QStringLiteral("NTRIP Source Table - %1").arg(QString::fromStdString(caster)));
  // Polls until the fetch has failed. The refusal text names the address exactly as given on the
  // command line.
  QTRY_COMPARE_WITH_TIMEOUT(
      statusLabel(&window)->text(),
      QStringLiteral("Could not fetch the table: %1 refused the connection.").arg(QString::fromStdString(caster)),
      waitMs());
}

// Three ways to put a very long text into the status line: a 10,000-character address, a
// 10,000-character option value, and 2,000 words in one stray argument.
void TestBrowserWindow::longArgumentKeepsTheWindowsSize_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("kept"); // what the status line must name, whole
  QString const longWord(10000, u'h');
  // Its status line must carry the 10,000 'h' characters whole.
  QTest::newRow("an address of 10,000 characters") << QStringList{longWord + QStringLiteral(":2101")} << longWord;
  QTest::newRow("a fault naming 10,000 characters")
      << QStringList{QStringLiteral("h:2101"), QStringLiteral("--position"), longWord} << longWord;
  QString const words = QStringLiteral("word ").repeated(2000);
  // The repeated string ends in a blank, and the expected text is compared without it.
  QTest::newRow("a fault of 2,000 words") << QStringList{QStringLiteral("h:2101"), words} << words.trimmed();
}

// Each row starts a window from its words, waits until any fetch has ended, and then checks both
// that the long text is shown whole and that the window's geometry did not grow to fit it.
void TestBrowserWindow::longArgumentKeepsTheWindowsSize() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, kept);
  std::vector<std::string> words;
  for (QString const &word : arguments)
    words.push_back(word.toStdString());
  SourceTableWindow window(srctbl::parseBrowserArguments(words), [](std::string const &, QWidget &) { return true; });
  window.show();
  // Waiting for exposure lets the first layout pass happen before any size is read.
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Until the fetch, if any, has failed and said so.
  QTRY_VERIFY_WITH_TIMEOUT(named<QPushButton>(&window, QStringLiteral("Refresh"))->isEnabled(), waitMs());
  // Gives the layout one more short round of events after the status text has changed, so the
  // sizes checked below are final.
  QTest::qWait(50);
  QLabel *status = statusLabel(&window);
  // Whole, though it may break anywhere in a long word.
  QVERIFY2(status->text().remove(QChar(0x200B)).contains(kept), qPrintable(status->text().left(200)));
  // The window keeps the size it opened with, and OK and Cancel stay inside it.
  QCOMPARE(window.size(), QSize(1000, 620));
  // Hidden buttons, such as Cancel fetching once no fetch runs, have no place in the layout and
  // are skipped.
  for (QPushButton *button : window.findChildren<QPushButton *>())
    if (button->isVisible())
      QVERIFY2(window.rect().contains(QRect(button->mapTo(&window, QPoint()), button->size())),
               qPrintable(button->text()));
  QVERIFY(window.rect().contains(QRect(status->mapTo(&window, QPoint()), status->size())));
}

// Checks that a failed refresh leaves the rows of the last good fetch in place, and that a working
// refresh keeps the chosen mountpoint selected.
void TestBrowserWindow::failedRefreshKeepsTheRows() {
  Browser browser(Style::Version1Length);
  QVERIFY(browser.waitUntilFetched());
  // Row 2 of the view as sorted, whichever mountpoint that is.
  browser.table()->selectRow(2);
  QString chosen = browser.selected();
  // The test caster changes its answer for the next request only. The window's data stays from the
  // first fetch.
  browser.caster.setStyle(Style::NotFound);
  QTest::mouseClick(browser.refresh(), Qt::LeftButton);
  QVERIFY(browser.waitUntilFetched());
  QCOMPARE(browser.status(), QStringLiteral("Could not fetch the table: HTTP 404 Not Found."));
  // All six STR records of kSmallTable survive the 404.
  QCOMPARE(browser.table()->model()->rowCount(), 6);
  // A refresh that works keeps the chosen row chosen.
  browser.caster.setStyle(Style::Version2Chunked);
  QTest::mouseClick(browser.refresh(), Qt::LeftButton);
  QVERIFY(browser.waitUntilFetched());
  // The comparison is by mountpoint name, so the check holds even if the row's position in the
  // view moves.
  QCOMPARE(browser.selected(), chosen);
}

// Stalls never answers, so the fetch cannot end without the cancel button, which is visible only
// while a fetch runs.
void TestBrowserWindow::cancelFetching() {
  Browser browser(Style::Stalls);
  QPushButton *cancel = named<QPushButton>(browser.window.get(), QStringLiteral("Cancel fetching"));
  QVERIFY(cancel->isVisible());
  QVERIFY(browser.fetching());
  // Waits until the caster has the request, so the cancel hits an open connection rather than a
  // connect still in progress.
  QTRY_COMPARE_WITH_TIMEOUT(browser.caster.requests.size(), 1, waitMs());
  QTest::mouseClick(cancel, Qt::LeftButton);
  // Read right after the click with no wait: the cancel takes effect synchronously.
  QCOMPARE(browser.status(), QStringLiteral("Fetching cancelled."));
  QVERIFY(!cancel->isVisible());
  QVERIFY(!browser.fetching());
  // Cancelling the fetch leaves the dialog open.
  QVERIFY(browser.window->isVisible());
}

// With --position 50,8: R32 lies at 50,8 (0 km), R23 at 51,8 (about 111 km), CMR at 52,8 and
// BAD:NAME at 60,8. R3X has no coordinates and NOPOS has "abc" as its latitude, so these two have
// no distance.
void TestBrowserWindow::distanceSort() {
  Browser browser(Style::BareRecords, kSmallTable, {QStringLiteral("--position"), QStringLiteral("50,8")});
  QVERIFY(browser.waitUntilFetched());
  QTableView *table = browser.table();
  QCOMPARE(table->model()->headerData(MountpointModel::Distance, Qt::Horizontal).toString(),
           QStringLiteral("Distance (km)"));
  // Logically Distance stays its enum column, but on screen it is moved to the second position.
  QCOMPARE(table->horizontalHeader()->visualIndex(MountpointModel::Distance), 1);
  QCOMPARE(browser.rows().mid(0, 4), (QStringList{"R32", "R23", "CMR", "BAD:NAME"}));
  // One degree of latitude is 111.195 km. The cells show "0.0" for the same point and "111" for
  // one degree.
  QCOMPARE(table->model()->index(0, MountpointModel::Distance).data().toString(), QStringLiteral("0.0"));
  QCOMPARE(table->model()->index(1, MountpointModel::Distance).data().toString(), QStringLiteral("111"));
  // After the fetch the first row of the distance order, the nearest station, is selected.
  QCOMPARE(browser.selected(), QStringLiteral("R32"));
  // Rows without a position come last whichever way the distance is sorted.
  QStringList last = browser.rows().mid(4);
  last.sort();
  QCOMPARE(last, (QStringList{"NOPOS", "R3X"}));
  // Reversing the order reverses only the positioned rows. The two rows without a distance stay
  // below them.
  table->horizontalHeader()->setSortIndicator(MountpointModel::Distance, Qt::DescendingOrder);
  QCOMPARE(browser.rows().mid(0, 4), (QStringList{"BAD:NAME", "CMR", "R23", "R32"}));
  last = browser.rows().mid(4);
  last.sort();
  QCOMPARE(last, (QStringList{"NOPOS", "R3X"}));
}

// The real table with a position: the first row must be the nearest station, and the distances
// must never decrease down the view.
void TestBrowserWindow::distanceSortOnTheRealTable() {
  // At Brussels' reference station.
  Browser browser(Style::Version2Chunked, testData("euref_ip.sourcetable"),
                  {QStringLiteral("--position"), QStringLiteral("50.80,4.36")});
  QVERIFY(browser.waitUntilFetched());
  // The nearest record to 50.80,4.36 in the real table.
  QCOMPARE(browser.rows().front(), QStringLiteral("BRUX00BEL0"));
  QAbstractItemModel *model = browser.table()->model();
  // Starts below any distance, so the first row always passes. Every stream of this file has a
  // position (realTables), so no empty cell reads as 0 and breaks the ascending check.
  double previous = -1;
  for (int row = 0; row < model->rowCount(); ++row) {
    double km = model->index(row, MountpointModel::Distance).data().toString().toDouble();
    QVERIFY2(km >= previous, qPrintable(model->index(row, 0).data().toString()));
    previous = km;
  }
  // Without a position there is no distance column, and the table is sorted by mountpoint.
  Browser plain(Style::Version2Chunked, testData("euref_ip.sourcetable"));
  QVERIFY(plain.waitUntilFetched());
  // Without --position the column count equals the Distance enum value, so Distance must be the
  // last column, and it is left out.
  QCOMPARE(plain.table()->model()->columnCount(), int(MountpointModel::Distance));
  QCOMPARE(plain.rows().front(), QStringLiteral("AGRN00ITA0"));
}

// Bitrates in kSmallTable: R32 9600, R23 10400, CMR 800, R3X 200, BAD:NAME 1 and NOPOS empty.
// Sorting them as text would put "10400" before "200".
void TestBrowserWindow::numbersSortAsNumbers() {
  Browser browser(Style::BareRecords);
  QVERIFY(browser.waitUntilFetched());
  QHeaderView *header = browser.table()->horizontalHeader();
  header->setSortIndicator(MountpointModel::Bitrate, Qt::AscendingOrder);
  // Ascending by number: 1, 200, 800, 9600, 10400, then the empty bitrate last.
  QCOMPARE(browser.rows(), (QStringList{"BAD:NAME", "R3X", "CMR", "R32", "R23", "NOPOS"}));
  header->setSortIndicator(MountpointModel::Bitrate, Qt::DescendingOrder);
  // Descending reverses the numbers, but the empty bitrate still comes last.
  QCOMPARE(browser.rows(), (QStringList{"R23", "R32", "CMR", "R3X", "BAD:NAME", "NOPOS"}));
  header->setSortIndicator(MountpointModel::Latitude, Qt::AscendingOrder);
  // Latitudes 50, 51, 52 and 60 first. R3X (empty) and NOPOS ("abc") follow in an order not
  // checked.
  QCOMPARE(browser.rows().mid(0, 4), (QStringList{"R32", "R23", "CMR", "BAD:NAME"}));
  QAbstractItemModel *model = browser.table()->model();
  // After the latitude sort, row 0 is R32 and its carrier 2 reads "L1+L2". Row 1 is R23, whose
  // carrier 1 reads "L1" and whose NMEA 1 reads "yes".
  QCOMPARE(model->index(0, MountpointModel::Carrier).data().toString(), QStringLiteral("L1+L2"));
  QCOMPARE(model->index(1, MountpointModel::Carrier).data().toString(), QStringLiteral("L1"));
  QCOMPARE(model->index(1, MountpointModel::Nmea).data().toString(), QStringLiteral("yes"));
  // Row 2 is CMR: solution 1 shows as "network", fee Y as "yes" and authentication B as "Basic".
  QCOMPARE(model->index(2, MountpointModel::Solution).data().toString(), QStringLiteral("network"));
  QCOMPARE(model->index(2, MountpointModel::Fee).data().toString(), QStringLiteral("yes"));
  QCOMPARE(model->index(2, MountpointModel::Authentication).data().toString(), QStringLiteral("Basic"));
}

// The toggles combine with AND, and without a position the rows are in mountpoint order. "RTCM 3
// only" keeps "RTCM 3.x" and "RTCM3" but drops RTCM 2.3 and CMR+. "needs no NMEA" keeps NMEA 0
// only, so NOPOS with an empty field goes. "free" keeps fee N only, dropping CMR's Y and NOPOS's
// empty fee.
void TestBrowserWindow::filterAndToggles_data() {
  QTest::addColumn<bool>("rtcm3");
  QTest::addColumn<bool>("noNmea");
  QTest::addColumn<bool>("free");
  QTest::addColumn<QStringList>("shown");
  QTest::newRow("none") << false << false << false << QStringList{"BAD:NAME", "CMR", "NOPOS", "R23", "R32", "R3X"};
  QTest::newRow("RTCM 3 only") << true << false << false << QStringList{"BAD:NAME", "NOPOS", "R32", "R3X"};
  QTest::newRow("needs no NMEA") << false << true << false << QStringList{"BAD:NAME", "CMR", "R32"};
  QTest::newRow("free") << false << false << true << QStringList{"BAD:NAME", "R23", "R32", "R3X"};
  QTest::newRow("RTCM 3 and free") << true << false << true << QStringList{"BAD:NAME", "R32", "R3X"};
  QTest::newRow("all three") << true << true << true << QStringList{"BAD:NAME", "R32"};
}

// Each row sets all three check boxes and then compares the visible rows and the count against the
// row's list.
void TestBrowserWindow::filterAndToggles() {
  QFETCH(bool, rtcm3);
  QFETCH(bool, noNmea);
  QFETCH(bool, free);
  Browser browser(Style::BareRecords);
  QVERIFY(browser.waitUntilFetched());
  named<QCheckBox>(browser.window.get(), QStringLiteral("RTCM 3 only"))->setChecked(rtcm3);
  named<QCheckBox>(browser.window.get(), QStringLiteral("needs no NMEA"))->setChecked(noNmea);
  named<QCheckBox>(browser.window.get(), QStringLiteral("free"))->setChecked(free);
  QFETCH(QStringList, shown);
  QCOMPARE(browser.rows(), shown);
  // The total stays 6 whatever the toggles hide.
  QCOMPARE(browser.count(), QStringLiteral("%1 of 6 mountpoints").arg(shown.size()));
  // The selection follows to a row in sight.
  QVERIFY(shown.contains(browser.selected()));
}

// The filter matches the cell text as shown, ignoring case. "RTCM 3" finds "RTCM 3.2" and "RTCM
// 3.3" but not R3X's "RTCM3". "L1+L2" finds every carrier-2 row, though the record holds only "2".
void TestBrowserWindow::filterText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("shown");
  QTest::newRow("country, any case") << "aut" << QStringList{"R3X"};
  QTest::newRow("format") << "RTCM 3" << QStringList{"BAD:NAME", "NOPOS", "R32"};
  QTest::newRow("carrier as shown") << "L1+L2" << QStringList{"BAD:NAME", "CMR", "NOPOS", "R32", "R3X"};
  QTest::newRow("identifier") << "charlie" << QStringList{"CMR"};
  QTest::newRow("nothing") << "no such text" << QStringList{};
}

// Each row types its text into the filter and checks the rows left, the count, the selection and
// whether OK is enabled.
void TestBrowserWindow::filterText() {
  QFETCH(QString, text);
  Browser browser(Style::BareRecords);
  QVERIFY(browser.waitUntilFetched());
  QLineEdit *filter = named<QLineEdit>(browser.window.get(), QStringLiteral("Filter"));
  // Typed key by key, as a user would, so the filter is applied to each partial text on the way.
  QTest::keyClicks(filter, text);
  QFETCH(QStringList, shown);
  QCOMPARE(browser.rows(), shown);
  QCOMPARE(browser.count(), QStringLiteral("%1 of 6 mountpoints").arg(shown.size()));
  // The selection moves to the first row left, or to none when nothing is left (value(0) of an
  // empty list is empty).
  QCOMPARE(browser.selected(), shown.value(0));
  // When nothing is shown, OK must be disabled. With rows left this check passes trivially.
  QVERIFY(!shown.isEmpty() || !named<QPushButton>(browser.window.get(), QStringLiteral("OK"))->isEnabled());
}

// A user ID and password are typed, the second row is chosen with the keyboard, and Return accepts
// it. The path must carry the login and end in ':'.
void TestBrowserWindow::enterHandsBackThePath() {
  Browser browser(Style::Version2Chunked, testData("euref_ip.sourcetable"),
                  {QStringLiteral("--position"), QStringLiteral("50.80,4.36")});
  QVERIFY(browser.waitUntilFetched());
  // Key clicks only reach widgets of the active window.
  QVERIFY(QTest::qWaitForWindowActive(browser.window.get()));
  QTest::keyClicks(named<QLineEdit>(browser.window.get(), QStringLiteral("User-ID")), QStringLiteral("tech"));
  QTest::keyClicks(named<QLineEdit>(browser.window.get(), QStringLiteral("Password")), QStringLiteral("s3cret"));
  QTableView *table = browser.table();
  table->setFocus();
  // The first row is selected after the fetch, so one Down moves to the second.
  QTest::keyClick(table, Qt::Key_Down);
  QString second = browser.rows().at(1);
  QCOMPARE(browser.selected(), second);
  QTest::keyClick(table, Qt::Key_Return);
  // The path has the form user:password@address/mountpoint: with a trailing colon.
  QCOMPARE(browser.handedBack, QStringList{"tech:s3cret@" + browser.caster.address() + "/" + second + ":"});
  // Accepting hides the dialog and sets its result to Accepted.
  QCOMPARE(browser.window->result(), int(QDialog::Accepted));
  QVERIFY(!browser.window->isVisible());
}

// A double click on a cell, and the OK button, each hand back the selected row with an empty
// login, which begins the path with ":@".
void TestBrowserWindow::doubleClickAndOk() {
  Browser browser(Style::BareRecords);
  QVERIFY(browser.waitUntilFetched());
  QTableView *table = browser.table();
  QRect cell = table->visualRect(table->model()->index(2, 0));
  // A double click is a click followed by the second press, as the system delivers it.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  // Row 2 of the view's order; nothing was typed, so the user ID and password are empty.
  QCOMPARE(browser.handedBack, QStringList{":@" + browser.caster.address() + "/" + browser.rows().at(2) + ":"});

  // A second window, because the first one was accepted and hidden by the double click.
  Browser other(Style::BareRecords);
  QVERIFY(other.waitUntilFetched());
  other.table()->selectRow(3);
  QTest::mouseClick(named<QPushButton>(other.window.get(), QStringLiteral("OK")), Qt::LeftButton);
  QCOMPARE(other.handedBack, QStringList{":@" + other.caster.address() + "/" + other.rows().at(3) + ":"});
}

// Cancel and closing the window both reject the dialog without calling the hand-back.
void TestBrowserWindow::cancelHandsNothingBack() {
  Browser browser(Style::BareRecords);
  QVERIFY(browser.waitUntilFetched());
  // exec() blocks in its own event loop. A zero-delay timer queues the click to run inside that
  // loop, after the dialog has started.
  QTimer::singleShot(0, browser.window.get(), [&browser] {
    QTest::mouseClick(named<QPushButton>(browser.window.get(), QStringLiteral("Cancel")), Qt::LeftButton);
  });
  QCOMPARE(browser.window->exec(), int(QDialog::Rejected));
  QVERIFY(browser.handedBack.isEmpty());

  Browser closed(Style::BareRecords);
  QVERIFY(closed.waitUntilFetched());
  // Closing the window counts as a rejection, the same as Cancel.
  QTimer::singleShot(0, closed.window.get(), [&closed] { closed.window->close(); });
  QCOMPARE(closed.window->exec(), int(QDialog::Rejected));
  QVERIFY(closed.handedBack.isEmpty());
}

// BAD:NAME contains ':', so the path cannot be parsed back. accept() must refuse, leave the window
// open and never call the hand-back.
void TestBrowserWindow::choiceThatCannotBeHandedBack() {
  Browser browser(Style::BareRecords);
  QVERIFY(browser.waitUntilFetched());
  browser.table()->selectRow(browser.rows().indexOf(QStringLiteral("BAD:NAME")));
  // Called directly, as OK and Return would call it.
  browser.window->accept();
  QVERIFY(browser.handedBack.isEmpty());
  QVERIFY(browser.window->isVisible());
  QCOMPARE(browser.status(),
           QStringLiteral("Cannot hand this choice to Rovanta: a \":\", \"@\" or \"/\" in the user ID, "
                          "password or mountpoint would not reach Rovanta as it is."));
}

// The callback is called once and returns false. The window must stay open and say so.
void TestBrowserWindow::handBackNotTaken() {
  Browser browser(Style::BareRecords);
  browser.handBackWorks = false;
  QVERIFY(browser.waitUntilFetched());
  browser.table()->selectRow(browser.rows().indexOf(QStringLiteral("R32")));
  browser.window->accept();
  QCOMPARE(browser.handedBack.size(), 1);
  QVERIFY(browser.window->isVisible());
  QCOMPARE(browser.status(),
           QStringLiteral("Rovanta did not take the choice: its NTRIP options dialog was not found."));
}

// --choose picks the named mountpoint once the fetch has ended and accepts without any input.
void TestBrowserWindow::chooseOption() {
  Browser browser(Style::Version1Length, testData("rbmc_sourcetable.txt"),
                  {QStringLiteral("--choose"), QStringLiteral("POLI1")});
  // Polled, since the fetch and the choice happen asynchronously after construction.
  QTRY_COMPARE_WITH_TIMEOUT(browser.handedBack, QStringList{":@" + browser.caster.address() + "/POLI1:"}, waitMs());
  QCOMPARE(browser.window->result(), int(QDialog::Accepted));

  // A mountpoint absent from the table is not handed back. The window stays open with a message
  // naming it and the caster.
  Browser missing(Style::Version1Length, testData("rbmc_sourcetable.txt"),
                  {QStringLiteral("--choose"), QStringLiteral("NOPE")});
  QVERIFY(missing.waitUntilFetched());
  QCOMPARE(missing.status(), QStringLiteral("NOPE is not in the table of %1.").arg(missing.caster.address()));
  QVERIFY(missing.handedBack.isEmpty());
  QVERIFY(missing.window->isVisible());
}

// Tab is pressed repeatedly from the control that has focus, recording every widget reached. Each
// listed control must be among them.
void TestBrowserWindow::keyboardReachesEveryControl() {
  Browser browser(Style::BareRecords);
  QVERIFY(browser.waitUntilFetched());
  QVERIFY(QTest::qWaitForWindowActive(browser.window.get()));
  QWidget *window = browser.window.get();
  QSet<QWidget *> reached;
  // At most 40 presses, so a Tab cycle that never covers everything still ends. The loop also
  // stops if no widget holds focus.
  for (int i = 0; i < 40 && QApplication::focusWidget(); ++i) {
    reached << QApplication::focusWidget();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  for (QWidget *control : QList<QWidget *>{
           named<QLineEdit>(window, QStringLiteral("Filter")), named<QCheckBox>(window, QStringLiteral("RTCM 3 only")),
           named<QCheckBox>(window, QStringLiteral("needs no NMEA")), named<QCheckBox>(window, QStringLiteral("free")),
           browser.table(), browser.refresh(), named<QLineEdit>(window, QStringLiteral("User-ID")),
           named<QLineEdit>(window, QStringLiteral("Password")), named<QPushButton>(window, QStringLiteral("OK")),
           named<QPushButton>(window, QStringLiteral("Cancel"))})
    QVERIFY2(reached.contains(control), qPrintable(control->accessibleName() + control->property("text").toString()));
  // The second tab by its mnemonic.
  QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
  // The Casters table is visible only while its tab is the current one.
  QVERIFY(named<QTableView>(window, QStringLiteral("Casters"))->isVisible());
}

// Each control must report its name through Qt's accessibility interface itself, not just be found
// by named(), which could also match by text.
void TestBrowserWindow::accessibleNames() {
  Browser browser(Style::BareRecords);
  QVERIFY(browser.waitUntilFetched());
  // The list holds the two tables of the other tabs too, so their names are set even while they
  // are hidden.
  for (QString name : {"Filter", "Mountpoints", "User-ID", "Password", "Casters", "Networks"}) {
    QWidget *widget = named<QWidget>(browser.window.get(), name);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
  }
  // The labels that show a message or a count are read by it.
  QCOMPARE(QAccessible::queryAccessibleInterface(statusLabel(browser.window.get()))->text(QAccessible::Name),
           browser.status());
  QCOMPARE(QAccessible::queryAccessibleInterface(browser.window->findChild<QLabel *>(QStringLiteral("count")))
               ->text(QAccessible::Name),
           QStringLiteral("6 of 6 mountpoints"));
  // The table tells a screen reader its cells.
  QAccessibleInterface *table = QAccessible::queryAccessibleInterface(browser.table());
  // A non-null tableInterface means a screen reader can walk the cells. Its row count is the six
  // rows shown.
  QVERIFY(table->tableInterface());
  QCOMPARE(table->tableInterface()->rowCount(), 6);
}

// The built program: started as Rovanta starts it, its choice is the first line of its output. On
// Windows the choice goes to the options dialog's window instead (tst_browser_message).
void TestBrowserWindow::theBuiltProgram() {
  // The child process inherits the environment with the offscreen platform, so it needs no
  // display.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#ifndef Q_OS_WIN
  // The choose run is only for non-Windows systems, where the choice is written to standard
  // output.
  TestCaster caster(Style::Version2Chunked, testData("euref_ip.sourcetable"));
  QProcess browser;
  browser.setProcessEnvironment(environment);
  // ROVANTA_BROWSER is the built program's path. The words are the same as those Browser builds:
  // address first, then options.
  browser.start(QStringLiteral(ROVANTA_BROWSER),
                {caster.address(), QStringLiteral("--choose"), QStringLiteral("WTZR00DEU0")});
  // With --choose the program must exit by itself after handing back the path.
  QTRY_COMPARE_WITH_TIMEOUT(browser.state(), QProcess::NotRunning, waitMs());
  QCOMPARE(browser.exitStatus(), QProcess::NormalExit);
  QCOMPARE(browser.exitCode(), 0);
  // The whole standard output is the path with an empty login and a single '\n'.
  QCOMPARE(browser.readAllStandardOutput(), ":@" + caster.address().toLatin1() + "/WTZR00DEU0:\n");
#endif

  QProcess help;
  help.setProcessEnvironment(environment);
  // Read-only, so the child gets no writable standard input.
  help.start(QStringLiteral(ROVANTA_BROWSER), {QStringLiteral("--help")}, QIODevice::ReadOnly);
  QVERIFY(help.waitForFinished(waitMs()));
  QCOMPARE(help.exitCode(), 0);
  // systemLineEnd() gives the platform's line end, so the expected text matches on each system.
  QCOMPARE(help.readAllStandardOutput(),
           QByteArray("usage: srctblbrows ADDRESS:PORT [--position LAT,LON] [--choose MOUNTPOINT]") + systemLineEnd());
}

// QTEST_MAIN builds a QApplication, which the widgets need.
QTEST_MAIN(TestBrowserWindow)
#include "tst_browser_window.moc"
