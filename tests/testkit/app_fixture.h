// Runs the application's real windows for one test: a scratch working folder holding a copy of the
// fixture adbtool/, /bin/sh (cmd.exe on Windows, or another interpreter) as COMSPEC, a settings
// file in that folder, and message boxes and file choosers answered by the test instead of a person.
// The receivers are followed through a fake adb server when asked; otherwise no adb server can be
// reached and the console's words decide.
#pragma once

#include "fake_adb_server.h"

#include "core/settings/settings.h"
#include "main/application.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"

#include <QAction>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

// How many times slower than a plain build the tests run here: the sanitizer builds set
// ROVANTA_TEST_SLOWDOWN, and waits grow and the largest streams shrink by that factor.
int testSlowdown();

// The line end the system writes its own text with (CR LF on Windows).
QByteArray systemLineEnd();

class AppFixture {
public:
  struct Options {
    QString comspec = QStringLiteral(ROVANTA_TEST_INTERPRETER);
    bool startWindows = true;
    bool fakeAdbServer = false;
  };
  AppFixture();
  explicit AppFixture(Options options);
  ~AppFixture();

  void startWindows();
  void stopWindows();

  // The running application's parts; valid between startWindows() and stopWindows().
  Application &application() const { return *application_; }
  MainWindow &main() const { return application_->mainWindow(); }
  NtripOptionsDialog &ntrip() const { return application_->ntripDialog(); }
  FlashDialog &flash() const { return application_->flashDialog(); }
  LauncherDialog &launcher() const { return application_->launcher(); }
  console::Console &console() const { return application_->console(); }
  device::DeviceLink &device() const { return application_->device(); }
  settings::Settings &settings() const { return application_->settings().values(); }
  // The fake adb server (with Options::fakeAdbServer), listing no receiver until told.
  FakeAdbServer &adbServer() { return adbServer_; }

  QString path(QString const &name) const; // a file in the working folder
  QString iniFile() const { return path(QStringLiteral("rovanta.ini")); }

  // Types a line into the command box and presses Enter.
  void type(QString const &line);
  // Hands a line to the console as the program's own windows do (8-bit text, system code page).
  void send(QByteArray const &line);
  // The pane's whole text, as it would be saved.
  QString pane() const;
  // Waits until the pane holds `text`; false after `ms`.
  bool waitForPane(QString const &text, int ms = 5000) const;
  // Sends a marker through the console and waits for it, so that every line sent before has run.
  bool sync(int ms = 5000);

  // Opens the NTRIP options dialog through a menu item and runs `whileOpen` inside its modal loop;
  // a dialog still open afterwards is cancelled.
  void openNtripThrough(QAction *item, std::function<void()> const &whileOpen);

  // The fixture tools' scenario files and their record of calls.
  void setScenario(QString const &scenario) const;
  void writeToolFile(QString const &name, QByteArray const &content) const;
  QStringList toolCalls() const;
  void clearToolCalls() const;

  // Message boxes shown so far, answered with the queued answers (Ok or the box's first button
  // when none is queued).
  QList<messages::Box> boxes;
  std::deque<messages::Answer> answers;
  // File choosers asked so far, answered with the queued names (cancelled when none is queued).
  QList<filedialogs::Request> fileRequests;
  std::deque<QString> fileAnswers;

private:
  QTemporaryDir dir_;
  std::unique_ptr<Application> application_;
  QString previousDir_;
  QByteArray previousComspec_;
  QByteArray previousAdbPort_;
  FakeAdbServer adbServer_;
  Options options_;
  int syncCount_ = 0;
};
