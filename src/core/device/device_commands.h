// The ready-made device commands of the Device menu: fixed adb command lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace device {

// Where the receiver keeps the programs Rovanta installs, and the port of its GNSS chip.
inline constexpr std::string_view kDeviceAppFolder = "/vendor/app";
inline constexpr std::string_view kGnssSerialPort = "/dev/ttyHSL1";
inline constexpr int kGnssBaudRate = 115200;

enum class DeviceCommand {
  Logcat,
  Processes,
  Ifconfig,
  UpdateApp,
  StopStartup,
  RunGnssTest,
  RunNtripClient,
  RunNtripServer,
  UpdateQaApp,
  RunQaApp,
  DeleteQaApp,
};

// The command lines of `command`, in the order they are sent, each beginning with `adb`.
std::vector<std::string> deviceCommandLines(DeviceCommand command, std::string_view adb);

} // namespace device
