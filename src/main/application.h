// The application's parts, created in order and connected in one place: the settings, the
// console, the device link, the main window and the dialogs it opens. Nothing reaches another
// part through a global; each gets what it uses by reference.
#pragma once

#include <QString>

#include <memory>

namespace console {
class Console;
}
namespace device {
class DeviceLink;
}
class FlashDialog;
class GnssFeed;
class LauncherDialog;
class MainWindow;
class NtripOptionsDialog;
namespace settings {
class SettingsStore;
}

class Application {
public:
  // `settingsFile` empty: the settings file beside the executable.
  explicit Application(QString const &settingsFile = QString());
  ~Application();

  // Shows the main window and runs until the window is closed or the console's own EXIT ends the
  // program; the latter does not save the settings. Returns the exit status.
  int run();

  settings::SettingsStore &settings() { return *settings_; }
  console::Console &console() { return *console_; }
  device::DeviceLink &device() { return *device_; }
  GnssFeed &gnss() { return *gnss_; }
  MainWindow &mainWindow() { return *mainWindow_; }
  // Each dialog is made on its first use.
  NtripOptionsDialog &ntripDialog();
  FlashDialog &flashDialog();
  LauncherDialog &launcher();

  // Where the settings are saved and where they are read from.
  struct SettingsPlace {
    QString file;
    QString readFrom;
  };
  // The settings file beside `program`, with its name; in `userFolder` (~/.config/Rovanta on Linux)
  // when the program's folder cannot be written. A file beside the program is read all the same
  // until the user's folder holds one.
  static SettingsPlace settingsPlace(QString const &program, QString const &userFolder);

private:
  std::unique_ptr<settings::SettingsStore> settings_;
  std::unique_ptr<console::Console> console_;
  std::unique_ptr<device::DeviceLink> device_;
  std::unique_ptr<GnssFeed> gnss_;
  std::unique_ptr<MainWindow> mainWindow_;
  // Owned by the main window, so that they stay in front of it and centre on it.
  NtripOptionsDialog *ntripDialog_ = nullptr;
  FlashDialog *flashDialog_ = nullptr;
  LauncherDialog *launcher_ = nullptr;
};
