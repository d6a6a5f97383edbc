// The main window: the console's command line and output pane, the Device menu that follows the
// receiver's connection, and the menus that open the other windows. Closing it saves the settings.
#pragma once

#include "core/device/device_commands.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <vector>

namespace console {
class Console;
}
class ConsolePane;
class ConsoleStatus;
namespace device {
class DeviceLink;
}
class FindBar;
class GnssFeed;
class GnssPanel;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
namespace settings {
class SettingsStore;
}

class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  // The console, link, feed and settings must outlive the window.
  MainWindow(console::Console &console, device::DeviceLink &device, GnssFeed &gnss, settings::SettingsStore &settings,
             QWidget *parent = nullptr);

  // Says in the status bar why the console is not running, and reports failed pipe steps.
  void showConsoleStart(bool running, QString const &problem);

  QString statusText() const;
  QAction *deviceAction(device::DeviceCommand command) const { return deviceActions_[std::size_t(command)]; }

  QComboBox *commandBox = nullptr;
  ConsolePane *pane = nullptr;
  FindBar *findBar = nullptr; // under the pane, opened by its Find... (Ctrl+F)
  QPushButton *runButton = nullptr;
  QMenu *paneMenu = nullptr;
  QAction *dumpAction = nullptr;
  QAction *connectAction = nullptr, *disconnectAction = nullptr, *exitAction = nullptr;
  // Every receiver attached, checkable; the checked one gets the commands.
  QMenu *receiverMenu = nullptr;
  QAction *flashAction = nullptr, *roverAction = nullptr, *baseAction = nullptr, *launcherAction = nullptr;
  QAction *stopAction = nullptr, *clearAction = nullptr;
  // Console ▸ Restart console; also offered in the status bar beside the console-ended message.
  QAction *restartAction = nullptr;
  QLabel *consoleState = nullptr; // "Ready", "Running: ...", or that the console has ended
  // The receiver's fix, on the right; shown by "GNSS" (View and Device menus) and by itself when
  // the first sentence arrives, unless the user closed it.
  GnssPanel *gnssPanel = nullptr;
  QAction *gnssAction = nullptr;
  QLabel *gnssStatus = nullptr; // "RTK fixed · 24 sats · age 1 s"

signals:
  void flashRequested();
  void roverRequested();
  void baseRequested();
  void launcherRequested();
  // The window was closed (close box or "Exit") and the settings were saved: the application ends.
  void closed();

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildWindow();
  void buildMenus();
  void onRun();
  void onSubmitted(QString const &line);
  void onDump();
  void onRestartConsole();
  void updateDeviceMenu();
  void updateReceivers();
  void buildGnssPanel(GnssFeed &gnss);
  // Returns false when the close should not go on (a failed save the user did not accept).
  bool saveSettings();

  console::Console &console_;
  device::DeviceLink &device_;
  settings::SettingsStore &settings_;
  std::array<QAction *, 11> deviceActions_{};
  QLabel *statusPanel_ = nullptr;
  QLabel *consoleProblem_ = nullptr;
  ConsoleStatus *consoleStatus_ = nullptr;
  QToolButton *restartButton_ = nullptr;   // shown once the console has ended
  QLabel *receiverProblem_ = nullptr;      // why the receivers are not followed; empty while they are
  QStringList receiverItems_;              // the receiver menu's captions, as shown
  QByteArray receiverChosen_;              // the key of the item checked in it
  std::vector<QAction *> receiverActions_; // one per receiver, in the menu's order; its key as data
  QActionGroup *receiverGroup_ = nullptr;
  QAction *receiverPlaceholder_ = nullptr; // "No receiver attached", alone in the menu
  bool saving_ = false;                    // the keychain is waited for in a local event loop
  bool firstFrameDrawn_ = false;
};

// "Rovanta V00R01C03preview@Apr 23 2021 14:39:13": name, version and the build's date and time.
QString applicationCaption();
