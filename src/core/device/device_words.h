// What a chunk of console output says about the device, from the words adb and fastboot print.
#pragma once

#include <string_view>

namespace device {

enum class DeviceWord {
  None,
  Failure,   // the device did not answer
  Device,    // a device is attached in normal mode
  Writing,   // fastboot has begun writing a partition
  Rebooting, // the device is going away
};

struct ChunkVerdict {
  DeviceWord word = DeviceWord::None;
  int failureLines = 0; // lines saying the device did not answer (counted for Failure only)
};

// Looks at the whole chunk, zero bytes included, and returns the first of these that matches:
//  1. a line holding "unknown" (old adb), or a line that begins with "error:" and holds "device"
//     (today's adb: "no devices/emulators found", "device offline", "device unauthorized.", ...);
//  2. "device" without "fastboot" anywhere in the chunk;
//  3. "writing" (old fastboot) or "Writing '" (today's fastboot);
//  4. "rebooting".
// Matches are plain and case-sensitive, also inside longer words ("devices" holds "device").
ChunkVerdict checkDeviceWords(std::string_view chunk);

// True when the failure count, going from `before` to `after`, reaches an odd number: one
// connection attempt makes adb print two failure lines, and the user hears of it once, however
// the lines are split into chunks.
bool reachesOddCount(int before, int after);

} // namespace device
