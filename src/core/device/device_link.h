// The receiver's connection as the program knows it. While the adb server can be reached, its
// live device list decides: connected means Connect was chosen and the chosen receiver is attached
// in state "device". Without a server, the words adb and fastboot print in the console decide, as
// they always have. Connect and Disconnect send their adb lines through the console. The Device
// menu and the status bar follow this state.
#pragma once

#include "core/device/adb_device_list.h"
#include "core/device/device_commands.h"
#include "core/device/fastboot_lines.h"

#include <QObject>
#include <QString>

#include <string>
#include <vector>

namespace console {
class LineConsole;
}

namespace device {

class AdbTracker;

enum class DeviceState { Disconnected, Connected };

class DeviceLink : public QObject {
  Q_OBJECT

public:
  // Reads every chunk `console` shows and sends its lines there; `console` must outlive the link.
  // Until start(), the words in the console alone decide.
  explicit DeviceLink(console::LineConsole &console, QObject *parent = nullptr);
  ~DeviceLink() override;

  // Starts following the adb server's device list, on the port adb itself uses.
  void start();

  DeviceState state() const { return state_; }
  bool isConnected() const { return state_ == DeviceState::Connected; }
  // The status bar's text. Following the adb server: what the chosen receiver is doing, in words a
  // technician acts on. Otherwise: "Disconnect", "Connecting", "Connected" or, after a reboot,
  // "Disonnected".
  QString statusText() const { return statusText_; }

  // True while the adb server's device list is live; receiverProblem() says why it is not.
  bool followsReceivers() const;
  QString receiverProblem() const;
  // The receivers the adb server lists, then those only fastboot lists (while the flash dialog
  // asks it), and the serial of the one the commands go to (empty: none).
  std::vector<adbhost::Device> const &receivers() const { return receivers_; }
  std::string const &chosenReceiver() const { return chosen_; }
  // Makes `serial` the receiver the commands go to; choosing another one ends the connection.
  void selectReceiver(std::string const &serial);
  // What `fastboot devices -l` listed last; empty when nobody asks.
  void setFastbootDevices(std::vector<adbhost::Device> devices);

  // Restarts adb's server and asks for the device; the answer decides the state. With several
  // receivers attached and none chosen, sends nothing and asks for a choice instead.
  void connectDevice();
  // Stops adb's server: disconnected at once.
  void disconnectDevice();
  // The device was sent away (rebooted from fastboot): disconnected at once, nothing is sent.
  void markDisconnected();
  // Sends the command's lines, only while connected. Returns false when nothing was sent.
  bool run(DeviceCommand command);
  // Sends one line made of the adb or fastboot prefix and `tail`, or a whole line (8-bit text in
  // the system code page), whatever the state. With a receiver chosen and more than one attached,
  // an adb or fastboot line gets "-s SERIAL" after the tool's name.
  void sendAdb(std::string_view tail);
  void sendFastboot(std::string_view tail);
  void sendLine(std::string const &line);

signals:
  void stateChanged(DeviceState state);
  void statusTextChanged(QString const &text);
  // The list of receivers, the chosen one, or whether the list is live changed.
  void receiversChanged();
  // Connect was chosen while several receivers are attached and none is chosen: nothing was sent.
  void receiverChoiceNeeded();
  // A connection attempt failed ("Connection Fail !"); once per attempt, however adb's lines arrive.
  void connectionFailed();
  // The device said it reboots and is gone.
  void rebooting();
  // fastboot began writing a partition.
  void writeSeen();
  // Each step fastboot reports, in order (sending, writing, OKAY, FAILED, waiting, errors).
  void fastbootEvent(FastbootEvent const &event);

private:
  void take(int pipeIndex, std::string const &chunk);
  void setState(DeviceState state, QString const &text);
  // Takes the adb server's list (or its loss) and the fastboot list into the state.
  void followReceivers();
  void endConnection(QString const &fallbackText);

  console::LineConsole &console_;
  AdbTracker *tracker_ = nullptr;
  bool following_ = false; // the state last came from the adb server's list
  bool session_ = false;   // Connect was chosen, and neither Disconnect nor a reboot from fastboot since
  std::string chosen_;
  std::vector<adbhost::Device> receivers_;
  std::vector<adbhost::Device> fastbootDevices_;
  DeviceState state_ = DeviceState::Disconnected;
  QString statusText_ = QStringLiteral("Disconnect");
  int failureLines_ = 0;
  FastbootLineReader fastbootLines_[2];
};

} // namespace device
