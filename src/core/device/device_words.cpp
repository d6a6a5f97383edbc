/*
 * Sorts a chunk of console output by the adb and fastboot words in it, checking failures first so
 * that a chunk holding both an error and "device" never counts as a connection. It also decides
 * when a running count of failure lines should be reported.
 */
#include "device_words.h"

namespace device {

namespace {

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

int countFailureLines(std::string_view chunk) {
  int count = 0;
  while (!chunk.empty()) {
    std::size_t end = chunk.find('\n');
    std::string_view line = chunk.substr(0, end);
    if (contains(line, "unknown") || (line.starts_with("error:") && contains(line, "device")))
      ++count;
    if (end == std::string_view::npos)
      break;
    chunk.remove_prefix(end + 1);
  }
  return count;
}

} // namespace

ChunkVerdict checkDeviceWords(std::string_view chunk) {
  if (int failures = countFailureLines(chunk))
    return {DeviceWord::Failure, failures};
  if (contains(chunk, "device") && !contains(chunk, "fastboot"))
    return {DeviceWord::Device};
  if (contains(chunk, "writing") || contains(chunk, "Writing '"))
    return {DeviceWord::Writing};
  if (contains(chunk, "rebooting"))
    return {DeviceWord::Rebooting};
  return {};
}

// Example: going from 0 to 1 reports, because 1 is odd; 1 to 2 does not; 0 to 2 reports because a
// whole pair arrived in one chunk.
bool reachesOddCount(int before, int after) { return after - before >= 2 || (after > before && after % 2 != 0); }

} // namespace device
