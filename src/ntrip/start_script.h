// The start script "startntrip.sh" that runs the device's NTRIP program in an endless loop, and the
// command lines that install it on the device. The device's shell is a busybox sh.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ntrip {

inline constexpr char const *kStartScriptName = "startntrip.sh";

struct RoverScriptValues {
  std::string address, port, mountpoint, user, password;
  std::string sentence; // the NMEA line is left out when empty
  int fixrate = 0;
  int restartInterval = 0;
};

struct BaseScriptValues {
  std::string address, port, mountpoint, user, password;
  int outputMode = 0;   // selected output mode index plus 1; 0 when none is selected
  int positionType = 0; // selected position type index; -1 when none is selected
  std::string position1, position2, position3;
  int restartInterval = 0;
};

// The script's whole text, every line ending with a line feed.
std::string roverStartScript(RoverScriptValues const &values);
std::string baseStartScript(BaseScriptValues const &values);

// The four command lines that install the script on the device, make it executable and reboot.
std::vector<std::string> deploymentCommands(std::string_view adb);

// The integer in a list's text as the script needs it: optional blanks and sign, then decimal
// digits, or hexadecimal after "0x" or "$". Nothing when the text is no integer of int's range.
std::optional<int> scriptInteger(std::string_view text);

} // namespace ntrip
