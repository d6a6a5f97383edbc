// Every window laid out by its layouts, the GNSS panel docked in the main window and the base's
// averaging dialog among them: at the form font (Tahoma, or the font the system puts in its place)
// and at one half larger, no control overlaps or touches another, runs out of its window or is
// smaller than it asks to be. ctest runs this program at QT_SCALE_FACTOR 1, 1.5 and 2; with
// ROVANTA_SCREENSHOTS set to a folder, each window is saved there as NAME[-fontF]-SCALEx.png.
#include "testkit/app_fixture.h"

#include "srctblbrows/test_caster.h"

#include "flash/flash_dialog.h"
#include "flash/receiver_table.h"
#include "launcher/launcher_dialog.h"
#include "main/application.h"
#include "mainwindow/console_pane.h"
#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"
#include "ntrip/position_average_dialog.h"
#include "srctblbrows/browser_arguments.h"
#include "srctblbrows/source_table_window.h"
#include "ui/form_font.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The widgets the layouts place, in `window`'s coordinates; a widget with a layout of its own is
// walked into instead of counted.
void collect(QWidget *window, QLayout *layout, QList<QWidget *> &out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem *item = layout->itemAt(i);
    if (QWidget *widget = item->widget()) {
      // A dock's float and close buttons are Qt's own, sized by the style to its title bar.
      if (!widget->isVisible() || widget->inherits("QDockWidgetTitleButton"))
        continue;
      if (widget->layout())
        collect(window, widget->layout(), out);
      else
        out << widget;
    } else if (item->layout()) {
      collect(window, item->layout(), out);
    }
  }
}

QString describe(QWidget *widget, QRect const &place) {
  QString text;
  if (auto *label = qobject_cast<QLabel *>(widget))
    text = label->text();
  else if (auto *button = qobject_cast<QAbstractButton *>(widget))
    text = button->text();
  return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
      .arg(QString::fromLatin1(widget->metaObject()->className()), text)
      .arg(place.x())
      .arg(place.y())
      .arg(place.width())
      .arg(place.height());
}

// What is wrong with `window`'s layout, or an empty list.
QStringList layoutFaults(QWidget *window) {
  QList<QWidget *> widgets;
  collect(window, window->layout(), widgets);
  QStringList faults;
  // Not below what its layout needs; short of its hint only where the screen is (Qt opens a window
  // at no more than two thirds of the screen).
  QSize const needed = window->minimumSizeHint();
  if (window->width() < needed.width() || window->height() < needed.height())
    faults << QStringLiteral("the window is %1x%2, smaller than the %3x%4 its layout needs")
                  .arg(window->width())
                  .arg(window->height())
                  .arg(needed.width())
                  .arg(needed.height());
  if (widgets.size() < 2)
    faults << QStringLiteral("only %1 widgets laid out").arg(widgets.size());
  QList<QRect> places;
  for (QWidget *widget : widgets)
    places << QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
  for (qsizetype i = 0; i < widgets.size(); ++i) {
    QWidget *widget = widgets[i];
    QRect const &place = places[i];
    if (!window->rect().contains(place))
      faults << describe(widget, place) + QStringLiteral(" runs out of the window");
    // A caption must show whole; a field may give up some of the width it would like.
    bool caption = qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget);
    QSize wanted = caption ? widget->sizeHint() : widget->minimumSizeHint();
    auto *label = qobject_cast<QLabel *>(widget);
    if (label && label->wordWrap())
      wanted = QSize(0, label->heightForWidth(place.width()));
    if (place.width() < wanted.width() || place.height() < wanted.height())
      faults << describe(widget, place) +
                    QStringLiteral(" is smaller than its %1x%2").arg(wanted.width()).arg(wanted.height());
    // Two captions with no pixel between them read as one ("FS IntervalFixrate"); fields may meet.
    for (qsizetype j = i + 1; j < widgets.size(); ++j) {
      bool const captions =
          caption || qobject_cast<QLabel *>(widgets[j]) || qobject_cast<QAbstractButton *>(widgets[j]);
      int const gap = captions ? 1 : 0;
      if (place.adjusted(-gap, -gap, gap, gap).intersects(places[j].adjusted(-gap, -gap, gap, gap)))
        faults << describe(widget, place) + (captions ? QStringLiteral(" touches ") : QStringLiteral(" overlaps ")) +
                      describe(widgets[j], places[j]);
    }
  }
  return faults;
}

void saveScreenshot(QWidget *window, QString const &name) {
  QString folder = qEnvironmentVariable("ROVANTA_SCREENSHOTS");
  if (folder.isEmpty())
    return;
  QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
  QVERIFY(window->grab().save(QDir(folder).filePath(QStringLiteral("%1-%2x.png").arg(name, scale))));
}

QFont fontAt(double times) {
  QFont font = formFont();
  font.setPixelSize(qRound(font.pixelSize() * times));
  return font;
}

} // namespace

class TestDialogLayouts : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void nothingClippedOrOverlapping_data();
  void nothingClippedOrOverlapping();
};

void TestDialogLayouts::initTestCase() {
  // The screen of tests/fixtures/screen: windows may open at their full size.
  QScreen const *screen = QGuiApplication::primaryScreen();
  QCOMPARE(qRound(screen->geometry().width() * screen->devicePixelRatio()), 1920);
}

void TestDialogLayouts::nothingClippedOrOverlapping_data() {
  QTest::addColumn<QString>("window");
  QTest::addColumn<double>("fontSize");
  for (char const *window :
       {"ntrip-rover", "ntrip-base", "average", "flash", "flash-bench", "launcher", "main", "main-gnss", "browser"})
    for (double size : {1.0, 1.5})
      QTest::addRow("%s, font %gx", window, size) << QString::fromLatin1(window) << size;
}

void TestDialogLayouts::nothingClippedOrOverlapping() {
  QFETCH(QString, window);
  QFETCH(double, fontSize);
  // The receivers from a fake adb server: two for the flash dialog's bench table, one asking for
  // the USB debugging prompt for the main window's status bar.
  AppFixture::Options options;
  options.fakeAdbServer = true;
  AppFixture app(options);
  if (window == QStringLiteral("flash-bench"))
    app.adbServer().setDevices("RXA00001               device usb:1-4.1 product:rx3 model:GNSS_RX device:rx3 "
                               "transport_id:1\n"
                               "RXB00002               device usb:1-4.2 product:rx3 model:GNSS_RX device:rx3 "
                               "transport_id:2\n");
  else if (window.startsWith(QStringLiteral("main")))
    app.adbServer().setDevices("RX123                  unauthorized usb:1-4.1 transport_id:1\n");
  QString const shot = fontSize == 1.0 ? window : QStringLiteral("%1-font%2").arg(window).arg(fontSize);
  QFont const font = fontAt(fontSize);
  QStringList faults;
  auto inspect = [&](QWidget *shown) {
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // A shown window that grew learns its new size from the window system's queue.
    QCoreApplication::processEvents();
    faults = layoutFaults(shown);
    saveScreenshot(shown, shot);
  };
  if (window.startsWith(QStringLiteral("ntrip"))) {
    NtripOptionsDialog *dialog = &app.ntrip();
    dialog->setFont(font);
    QTimer::singleShot(0, dialog, [&] {
      inspect(dialog);
      dialog->cancelButton->click();
    });
    (window.endsWith(QStringLiteral("rover")) ? app.main().roverAction : app.main().baseAction)->trigger();
  } else if (window.startsWith(QStringLiteral("flash"))) {
    FlashDialog *dialog = &app.flash();
    dialog->setFont(font);
    QTimer::singleShot(0, dialog, [&] {
      if (window.endsWith(QStringLiteral("bench")))
        QVERIFY(QTest::qWaitFor([&] { return dialog->receiverTable->isVisible(); }, 10000 * testSlowdown()));
      inspect(dialog);
      dialog->reject();
    });
    app.main().flashAction->trigger();
  } else if (window == QStringLiteral("launcher")) {
    app.launcher().setFont(font);
    app.main().launcherAction->trigger();
    inspect(&app.launcher());
  } else if (window == QStringLiteral("average")) {
    PositionAverageDialog dialog(app.application().gnss(), &app.ntrip());
    dialog.setFont(font);
    dialog.show();
    inspect(&dialog);
  } else if (window.startsWith(QStringLiteral("main"))) {
    app.main().setFont(font);
    if (window.endsWith(QStringLiteral("gnss")))
      app.main().gnssAction->trigger();
    app.main().pane->setFont(font);
    app.main().show();
    app.type(QStringLiteral("echo layouts"));
    QVERIFY(app.waitForPane(QStringLiteral("layouts")));
    auto receiverHint = [&] {
      for (QLabel const *label : app.main().statusBar()->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("RX123 is unauthorized")))
          return true;
      return false;
    };
    QVERIFY(QTest::qWaitFor(receiverHint, 10000 * testSlowdown()));
    inspect(&app.main());
  } else {
    QFile euref(QStringLiteral(ROVANTA_TEST_DATA "/euref_ip.sourcetable"));
    QVERIFY(euref.open(QIODevice::ReadOnly));
    TestCaster caster(TestCaster::Style::Version2Chunked, euref.readAll());
    srctbl::SourceTableWindow browser(srctbl::parseBrowserArguments({caster.address().toStdString()}),
                                      [](std::string const &, QWidget &) { return true; });
    browser.setFont(font);
    browser.show();
    QVERIFY(QTest::qWaitFor([&] { return browser.findChild<QTableView *>()->model()->rowCount() > 0; },
                            20000 * testSlowdown()));
    inspect(&browser);
  }
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestDialogLayouts)
#include "tst_dialog_layouts.moc"
