/*
 * Builds the text of the rover and base start scripts and the commands that install a script on
 * the device. Each typed value goes into a shell variable inside single quotes. The loop at the
 * end of each script runs the client or server, sleeps for the restart interval, then starts it
 * again. scriptInteger turns a list's text into the integers these scripts take.
 */
#include "start_script.h"

#include "core/device/device_commands.h"

#include "platform/integer_text.h"
#include "platform/interpreter_words.h"

#include <limits>

namespace ntrip {
namespace {

// Appends a line feed after every line, the last one included, so texts built from several calls
// join without gaps.
std::string lines(std::initializer_list<std::string> all) {
  std::string text;
  for (std::string const &line : all)
    text += line + "\n";
  return text;
}

// A value between the script's single quotes, read back exactly as typed by the receiver's sh.
std::string inSingleQuotes(std::string_view value) { return platform::quotedInside(value, platform::Quoting::Sh); }

} // namespace

std::string roverStartScript(RoverScriptValues const &v) {
  // An empty sentence leaves out both the NMEA variable and the $NMEA argument, so the client gets
  // no -n option.
  bool withSentence = !v.sentence.empty();
  std::string text = lines({
      "#!/bin/sh",
      "",
      "#$Id: startntripclient.sh, v 1.22.1 2021-04-06",
      "#Purpose: Start ntripclient",
      "",
      "Host='-s " + inSingleQuotes(v.address) + "'",
      "Port='-r " + inSingleQuotes(v.port) + "'",
      "Mount='-m " + inSingleQuotes(v.mountpoint) + "'",
      "User='-u " + inSingleQuotes(v.user) + "'",
      "Password='-p " + inSingleQuotes(v.password) + "'",
      "Fixrate='-X " + std::to_string(v.fixrate) + "'",
      "Device='-D " + std::string(device::kGnssSerialPort) + "'",
      "Baudrate='-B " + std::to_string(device::kGnssBaudRate) + "'",
  });
  if (withSentence)
    text += "NMEA='-n " + inSingleQuotes(v.sentence) + "'\n";
  // The loop restarts the client whenever it exits, waiting restartInterval seconds between runs,
  // for example 20 for the default FS Interval.
  text += lines({
      "",
      "while true;",
      "do " + std::string(device::kDeviceAppFolder) +
          "/ntripclient/ntripclient $Host $Port $Mount $User $Password $Device $Baudrate -M 4 $Fixrate" +
          (withSentence ? " $NMEA;" : ";"),
      "sleep " + std::to_string(v.restartInterval) + ";",
      "done",
  });
  return text;
}

// The position type is written as a number, -1 when none is selected. It is followed by the three
// reference coordinates, each in its own quotes, all joined by commas into one -G argument. The
// output mode number follows -O.
std::string baseStartScript(BaseScriptValues const &v) {
  return lines({
      "#!/bin/sh",
      "",
      "#$Id: startntripserver.sh, v 1.22 2021-03-25",
      "#Purpose: Start ntripserver",
      "",
      "Host='-a " + inSingleQuotes(v.address) + "'",
      "Port='-p " + inSingleQuotes(v.port) + "'",
      "Mount='-m " + inSingleQuotes(v.mountpoint) + "'",
      "User='-n " + inSingleQuotes(v.user) + "'",
      "Password='-c " + inSingleQuotes(v.password) + "'",
      "Device='-i " + std::string(device::kGnssSerialPort) + "'",
      "Baudrate='-b " + std::to_string(device::kGnssBaudRate) + "'",
      "Locate='-G " + std::to_string(v.positionType) + "," + inSingleQuotes(v.position1) + "," +
          inSingleQuotes(v.position2) + "," + inSingleQuotes(v.position3) + "'",
      "",
      "while true;",
      "do " + std::string(device::kDeviceAppFolder) + "/ntripserver/ntripserver -M 1 $Device $Baudrate -O " +
          std::to_string(v.outputMode) + " $Host $Port $Mount $User $Password $Locate;",
      "sleep " + std::to_string(v.restartInterval) + ";",
      "done",
  });
}

// The order matters: the root file system is made writable before the push, the mode is set on the
// file just pushed, and the reboot comes last, after the script is in place.
std::vector<std::string> deploymentCommands(std::string_view adb) {
  std::string tool(adb);
  return {tool + " shell mount -o remount,rw /",
          tool + " push " + kStartScriptName + " " + std::string(device::kDeviceAppFolder) + "/",
          tool + " shell chmod 755 " + std::string(device::kDeviceAppFolder) + "/" + kStartScriptName,
          tool + " reboot"};
}

std::optional<int> scriptInteger(std::string_view text) {
  // Blanks at both ends are trimmed here before parsing, so " 20 " gives 20.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  std::optional<long> value = platform::parseInteger(text);
  // Values outside int, such as 3000000000, give nothing rather than a truncated number.
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*value);
}

} // namespace ntrip
