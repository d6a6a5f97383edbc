// The receiver's connection as the program knows it, read from the words adb and fastboot print
// in the console. Connect and Disconnect send their adb lines through the console; the state
// changes when the device's answer arrives. The Device menu and the status bar follow this state.
#pragma once

#include "core/device_commands.h"
#include "core/fastboot_lines.h"

#include <QObject>
#include <QString>

#include <string>

class Console;

enum class DeviceState { Disconnected, Connected };

class DeviceLink : public QObject {
  Q_OBJECT

public:
  // Reads every chunk `console` shows; `console` must outlive the link.
  explicit DeviceLink(Console &console, QObject *parent = nullptr);

  DeviceState state() const { return state_; }
  bool isConnected() const { return state_ == DeviceState::Connected; }
  // The status bar's text: "Disconnect", "Connecting", "Connected" or, after a reboot, "Disonnected".
  QString statusText() const { return statusText_; }

  // Restarts adb's server and asks for the device; the answer decides the state.
  void connectDevice();
  // Stops adb's server: disconnected at once.
  void disconnectDevice();
  // The device was sent away (rebooted from fastboot): disconnected at once, nothing is sent.
  void markDisconnected();
  // Sends the command's lines, only while connected. Returns false when nothing was sent.
  bool run(DeviceCommand command);
  // Sends one line made of the adb or fastboot prefix and `tail`, or a whole line (8-bit text in
  // the system code page), whatever the state.
  void sendAdb(std::string_view tail);
  void sendFastboot(std::string_view tail);
  void sendLine(std::string const &line);

signals:
  void stateChanged(DeviceState state);
  void statusTextChanged(QString const &text);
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

  Console &console_;
  DeviceState state_ = DeviceState::Disconnected;
  QString statusText_ = QStringLiteral("Disconnect");
  int failureLines_ = 0;
  FastbootLineReader fastbootLines_[2];
};
