/*
 * Maps each device command to its fixed list of shell lines. Every line is the given adb program
 * text, a blank, and an adb subcommand, and paths on the receiver are built from kDeviceAppFolder.
 * The caller submits the lines in the returned order.
 */
#include "device_commands.h"

#include <initializer_list>

namespace device {

namespace {

// A std::string copy of the folder, so it can be joined with `+` to the literals below.
std::string const kApp(kDeviceAppFolder);

// Prefixes every tail with the adb text and one blank. For example, "adb" and "shell ps" give "adb
// shell ps".
std::vector<std::string> lines(std::string_view adb, std::initializer_list<std::string> tails) {
  std::vector<std::string> result;
  for (std::string const &tail : tails)
    result.push_back(std::string(adb) + " " + tail);
  return result;
}

} // namespace

std::vector<std::string> deviceCommandLines(DeviceCommand command, std::string_view adb) {
  switch (command) {
  case DeviceCommand::Logcat:
    return lines(adb, {"shell dmesg"});
  case DeviceCommand::Processes:
    return lines(adb, {"shell ps"});
  case DeviceCommand::Ifconfig:
    return lines(adb, {"shell ifconfig"});
  case DeviceCommand::UpdateApp:
    // Each program is pushed before its mode is set; the gnsstest folder is made before the push.
    return lines(adb, {"push ./app/ntripserver " + kApp + "/ntripserver/",
                       "shell chmod 755 " + kApp + "/ntripserver/ntripserver",
                       "push ./app/ntripclient " + kApp + "/ntripclient/",
                       "shell chmod 755 " + kApp + "/ntripclient/ntripclient", "shell mkdir " + kApp + "/gnsstest",
                       "push ./app/gnsstest " + kApp + "/gnsstest/", "shell chmod 755 " + kApp + "/gnsstest/gnsstest"});
  case DeviceCommand::StopStartup:
    // The start script goes first, so that it cannot start the programs again.
    return lines(adb,
                 {"shell killall -9 startntrip.sh", "shell killall -9 ntripclient", "shell killall -9 ntripserver"});
  case DeviceCommand::RunGnssTest:
    // The serial port and baud rate are passed as the -D and -B options.
    return lines(adb, {"shell " + kApp + "/gnsstest/gnsstest -D " + std::string(kGnssSerialPort) + " -B " +
                       std::to_string(kGnssBaudRate)});
  case DeviceCommand::RunNtripClient:
    return lines(adb, {"shell " + kApp + "/ntripclient/startntripclient.sh"});
  case DeviceCommand::RunNtripServer:
    return lines(adb, {"shell " + kApp + "/ntripserver/startntripserver.sh"});
  case DeviceCommand::UpdateQaApp:
    // The QA program and its start script go into the gnsstest folder and get mode 755 after their
    // push.
    return lines(adb, {"push ./app/smdtest " + kApp + "/gnsstest/", "shell chmod 755 " + kApp + "/gnsstest/smdtest",
                       "push ./app/startqatest.sh " + kApp + "/gnsstest/",
                       "shell chmod 755 " + kApp + "/gnsstest/startqatest.sh"});
  case DeviceCommand::RunQaApp:
    return lines(adb, {"shell " + kApp + "/gnsstest/startqatest.sh"});
  case DeviceCommand::DeleteQaApp:
    return lines(adb, {"shell rm " + kApp + "/gnsstest/startqatest.sh"});
  }
  // Reached only for a value outside the listed enumerators, and yields no lines.
  return {};
}

} // namespace device
