/*
 * Builds the settings keys for the host and mountpoint histories, and quotes values whose ends the
 * settings reader would otherwise alter.
 */
#include "settings_text.h"

namespace ntrip::settings {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

} // namespace

std::string hostHistoryKey(int index) { return "hosthist" + std::to_string(index); }
std::string mountpointHistoryKey(int index) { return "mntphist" + std::to_string(index); }

std::string storedValue(std::string_view value) {
  bool blankEnd = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
  // A single quote on its own is no pair and is kept as it is; 'a' is stored as "'a'".
  bool quotedPair =
      value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  if (blankEnd || quotedPair)
    return "\"" + std::string(value) + "\"";
  return std::string(value);
}

} // namespace ntrip::settings
