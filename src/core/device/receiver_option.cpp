/*
 * Puts a receiver selection after the adb or fastboot path that begins a command line, and writes
 * a serial as one word, quoted only when needed.
 */
#include "receiver_option.h"

#include "platform/tool_names.h"

#include <algorithm>

namespace device {

namespace {

bool startsWithTool(std::string_view line, std::string_view tool) {
  // The tool must be followed by a blank or end the line, so a longer program name that only
  // starts with the same path is left alone.
  return line.starts_with(tool) && (line.size() == tool.size() || line[tool.size()] == ' ');
}

bool plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == ':' || c == '-';
}

} // namespace

std::string withReceiverOption(std::string_view line, std::string_view serialWord) {
  for (std::string_view tool : {platform::kAdb, platform::kFastboot})
    if (startsWithTool(line, tool))
      return std::string(tool) + " -s " + std::string(serialWord) + std::string(line.substr(tool.size()));
  return std::string(line);
}

std::string serialWord(std::string_view serial, platform::Quoting quoting) {
  if (!serial.empty() && std::all_of(serial.begin(), serial.end(), plain))
    return std::string(serial);
  return platform::quotedWord(serial, quoting);
}

} // namespace device
