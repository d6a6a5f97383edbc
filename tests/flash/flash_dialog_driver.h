// Driving the flash dialog as the user does: a connected device, and the dialog shown modally
// from Firmware / "Select" while the test acts inside it.
#pragma once

#include "testkit/app_fixture.h"

#include "flash/flash_dialog.h"
#include "mainwindow/main_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <functional>

// Connects through the fixture adb, as Device / "Connect" does.
inline bool connectDevice(AppFixture &app) {
  app.setScenario(QStringLiteral("connected"));
  app.main().connectAction->trigger();
  return QTest::qWaitFor([&] { return !app.main().connectAction->isEnabled(); }, 5000 * testSlowdown());
}

// Waits inside the dialog until the flash sequence has ended; false when it is still running.
inline bool waitForSequence(AppFixture &app, int seconds = 120) {
  return QTest::qWaitFor([&] { return !app.flash().isFlashing(); }, seconds * 1000 * testSlowdown());
}

// Shows the dialog with Firmware / "Select", runs `act` inside its modal loop, closes the dialog if
// `act` left it open, and returns how the modal show ended.
inline int runDialog(AppFixture &app, std::function<void()> const &act) {
  int result = -1;
  QTimer::singleShot(0, &app.flash(), [&] {
    act();
    if (app.flash().isVisible())
      app.flash().done(QDialog::Rejected);
  });
  QObject::connect(
      &app.flash(), &QDialog::finished, &app.flash(), [&](int code) { result = code; }, Qt::SingleShotConnection);
  app.main().flashAction->trigger();
  return result;
}

// The fixture tools' calls once every line sent so far has run, without the connection's adb lines.
inline QStringList callsAfterSync(AppFixture &app) {
  if (!app.sync())
    return {QStringLiteral("console did not answer")};
  QStringList calls = app.toolCalls();
  calls.removeIf([](QString const &call) {
    return call == QLatin1String("kill-server") || call == QLatin1String("start-server") ||
           call == QLatin1String("get-state") || call == QLatin1String("get-serialno");
  });
  return calls;
}

// An image file in the working folder (the fixture fastboot refuses a missing one); its full path.
inline QString imageFile(AppFixture &app, QString const &name) {
  QString path = app.path(name);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly))
    file.write("image");
  return path;
}
