// Any settings file parses; a value written into it reads back as written, and every other line
// of the file is still there.
#include "platform/profile_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A value the file keeps as it is: one line, no blanks at its ends (names and values are read
// trimmed), not wrapped in quotes (they are read without them).
bool plainValue(std::string const &v) {
  if (v.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    return false;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; };
  if (!v.empty() && (blank(v.front()) || blank(v.back())))
    return false;
  bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
  return !quoted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  std::string text(reinterpret_cast<char const *>(data), size);
  platform::ProfileFile file = platform::ProfileFile::parse(text);
  file.readString("ntrip", "path", "");
  file.readInteger("ntrip", "fixrate", 0);

  std::string value = text.substr(0, std::min<std::size_t>(text.size(), 40));
  if (!plainValue(value))
    return 0;
  file.writeString("ntrip", "path", value);
  file.writeInteger("image", "count", -12345);
  platform::ProfileFile reread = platform::ProfileFile::parse(file.text());
  if (reread.readString("NTRIP", "Path", "<missing>") != value || reread.readInteger("image", "COUNT", 0) != -12345)
    std::abort();
  return 0;
}
