/*
 * Parses a /proc stat line: the id before the name in parentheses, then blank-separated fields
 * picked by position after the closing parenthesis.
 */
#include "proc_stat.h"

#include <charconv>
#include <vector>

namespace platform {
namespace {

// Succeeds only when the whole text is one number: "12x" and an empty text both fail.
template <typename Number> bool readNumber(std::string_view text, Number &value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::optional<ProcStat> parseProcStat(std::string_view line) {
  std::size_t open = line.find('(');
  // Searching from the end lets a name hold ")": in "7 (a) b) S 1 ..." the name is "a) b".
  std::size_t close = line.rfind(')');
  // An id must stand before the "(", separated by one blank.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open || open == 0 ||
      line[open - 1] != ' ')
    return std::nullopt;
  ProcStat stat;
  if (!readNumber(line.substr(0, open - 1), stat.entry.id))
    return std::nullopt;
  stat.entry.name = std::string(line.substr(open + 1, close - open - 1));
  // Fields after the name, counted from 3 as proc(5) numbers them.
  std::vector<std::string_view> fields;
  // Runs of blanks and newlines count as one separator, so the trailing newline adds no field.
  for (std::size_t at = close + 1; at < line.size();) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\n'))
      ++at;
    std::size_t end = line.find_first_of(" \n", at);
    if (end == std::string_view::npos)
      end = line.size();
    if (end > at)
      fields.push_back(line.substr(at, end - at));
    at = end;
  }
  // Field 3 (state) is index 0, so parent (field 4) is 1, session (field 6) is 3 and start time
  // (field 22) is 19.
  constexpr std::size_t kState = 0, kParent = 1, kSession = 3, kStartTime = 19;
  // Fewer than 20 fields means the line was cut short.
  if (fields.size() <= kStartTime || fields[kState].size() != 1)
    return std::nullopt;
  stat.state = fields[kState][0];
  if (!readNumber(fields[kParent], stat.entry.parentId) || !readNumber(fields[kSession], stat.entry.sessionId) ||
      !readNumber(fields[kStartTime], stat.entry.started))
    return std::nullopt;
  return stat;
}

} // namespace platform
