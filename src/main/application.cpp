#include "application.h"

#include "core/console/console.h"
#include "core/device/device_link.h"
#include "core/gnss/gnss_feed.h"
#include "core/settings/settings.h"
#include "flash/flash_dialog.h"
#include "folder_access.h"
#include "launcher/launcher_dialog.h"
#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"
#include "ui/form_font.h"
#include "ui/messages.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QStandardPaths>
#include <QThreadPool>

Application::SettingsPlace Application::settingsPlace(QString const &program, QString const &userFolder) {
  QFileInfo info(program);
  QString const name = info.completeBaseName() + QStringLiteral(".ini");
  QString const beside = info.absolutePath() + QLatin1Char('/') + name;
  // An installed program's folder (/usr/bin, Program Files) is not the user's to write. Windows
  // says so only through the folder's ACL, which QFileInfo does not consult.
  if (platform::canCreateFilesIn(QDir::toNativeSeparators(info.absolutePath()).toStdU16String()))
    return {beside, beside};
  QDir().mkpath(userFolder);
  QString const own = userFolder + QLatin1Char('/') + name;
  QFileInfo const ownInfo(own);
  if (!ownInfo.exists() && !ownInfo.isSymLink() && QFileInfo(beside).exists())
    return {own, beside};
  return {own, own};
}

namespace {

std::unique_ptr<settings::SettingsStore> settingsStore(QString const &settingsFile) {
  if (!settingsFile.isEmpty())
    return std::make_unique<settings::SettingsStore>(settingsFile);
  Application::SettingsPlace place = Application::settingsPlace(
      QApplication::applicationFilePath(), QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
  return std::make_unique<settings::SettingsStore>(place.file, place.readFrom);
}

} // namespace

Application::Application(QString const &settingsFile)
    : settings_(settingsStore(settingsFile)), console_(std::make_unique<console::Console>()),
      device_(std::make_unique<device::DeviceLink>(*console_)), gnss_(std::make_unique<GnssFeed>(*console_, *device_)) {
  // Two slow first steps of any window run side by side: a worker fills the font database (the
  // system's font configuration is read, and a stand-in for the form's font found) while this
  // thread starts the interpreter and reaches the accessibility bus.
  QThreadPool::globalInstance()->start([] { QFontMetrics(formFont()).height(); });
  // The interpreter starts first: it gets ready while the window is built.
  console::Console::StartResult started = console_->start();
  device_->start();
  settings_->load();
  QAccessible::isActive(); // the first question connects to the accessibility bus
  mainWindow_ = std::make_unique<MainWindow>(*console_, *device_, *gnss_, *settings_);

  // The dialogs are made when first opened, so that the main window shows sooner.
  MainWindow *window = mainWindow_.get();
  QObject::connect(window, &MainWindow::flashRequested, window, [this] { flashDialog().exec(); });
  QObject::connect(window, &MainWindow::roverRequested, window, [this] { ntripDialog().openAs(NtripRole::Rover); });
  QObject::connect(window, &MainWindow::baseRequested, window, [this] { ntripDialog().openAs(NtripRole::Base); });
  QObject::connect(window, &MainWindow::launcherRequested, window, [this] {
    LauncherDialog &launcher = this->launcher();
    launcher.show();
    launcher.raise();
    launcher.activateWindow();
  });
  if (QString problem = settings_->readProblem(); !problem.isEmpty()) {
    if (problem.endsWith(u'.'))
      problem.chop(1);
    messages::show(
        {window, messages::Icon::Error, QStringLiteral("Settings"),
         QStringLiteral("The settings file \"%1\" cannot be read: %2.\n\nThe program starts with the default "
                        "settings, and does not save over that file.")
             .arg(settings_->readFrom(), problem),
         messages::Buttons::Ok});
  }
  for (platform::SystemError const &error : started.pipes)
    messages::reportSystemError(QString::fromStdString(error.operation), error.code);
  window->showConsoleStart(started.outcome == platform::InterpreterStart::Outcome::Started, started.problem());
}

NtripOptionsDialog &Application::ntripDialog() {
  if (!ntripDialog_) {
    ntripDialog_ = new NtripOptionsDialog(*settings_, *device_, *gnss_, mainWindow_.get());
    // The caster check's findings go into the log the technician saves.
    QObject::connect(ntripDialog_, &NtripOptionsDialog::paneText, console_.get(), &console::Console::notice);
    ntripDialog_->setReceiverPosition([this]() -> std::optional<std::pair<double, double>> {
      std::optional<gnss::Fix> const &fix = gnss_->state().lastFix;
      if (!fix)
        return std::nullopt;
      return std::pair{fix->latitude, fix->longitude};
    });
  }
  return *ntripDialog_;
}

FlashDialog &Application::flashDialog() {
  if (!flashDialog_) {
    flashDialog_ = new FlashDialog(*settings_, *device_, mainWindow_.get());
    // A bench's processes run outside the console; their lines still reach its pane.
    QObject::connect(flashDialog_, &FlashDialog::paneText, console_.get(), &console::Console::notice);
  }
  return *flashDialog_;
}

LauncherDialog &Application::launcher() {
  if (!launcher_)
    launcher_ = new LauncherDialog(*settings_, mainWindow_.get());
  return *launcher_;
}

// The dialogs go with the main window; the console is ended after the windows that use it.
Application::~Application() { mainWindow_.reset(); }

int Application::run() {
  QEventLoop loop;
  // The window's close saves the settings; the console's own EXIT must not, so it leaves the loop
  // without closing anything.
  QObject::connect(
      mainWindow_.get(), &MainWindow::closed, &loop, [&] { loop.exit(0); }, Qt::QueuedConnection);
  QObject::connect(
      console_.get(), &console::Console::exitRequested, &loop, [&] { loop.exit(0); }, Qt::QueuedConnection);
  mainWindow_->show();
  return loop.exec();
}
