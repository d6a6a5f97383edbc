// The source-table browser's reply as the dialog takes it from a WM_COPYDATA message, built with
// the Windows compiler.
#include "browser_reply.h"

#include <doctest.h>

#include <string>

// Each case expects boundedReply to keep at most the given length, stop at the first zero byte and
// never return more than 255 bytes, whichever limit comes first.
TEST_CASE("the browser's reply is bounded to 255 bytes and ends at its first zero byte") {
  // The path is 4 + 300 + 9 = 313 bytes, so both cases built on it run past the 255-byte bound.
  std::string const longPath = "u:p@" + std::string(300, 'h') + ":2101/M:S";
  struct Case {
    char const *name;
    std::string data;
    std::size_t length;
    std::string reply;
  };
  // Passing 5 as the length of the 14-character path gives "u:p@h", so the length field is obeyed
  // even when the text runs on.
  Case const cases[] = {
      {"caster path with its zero byte", std::string("u:p@h:2101/M:S\0", 15), 15, "u:p@h:2101/M:S"},
      {"length field smaller than the text", "u:p@h:2101/M:S", 5, "u:p@h"},
      {"zero byte inside", std::string("h:2101\0junk", 11), 11, "h:2101"},
      {"no zero byte, longer than 255", longPath, longPath.size(), longPath.substr(0, 255)},
      {"zero byte beyond 255", longPath + '\0', longPath.size() + 1, longPath.substr(0, 255)},
      {"exactly 255", std::string(255, 'a'), 255, std::string(255, 'a')},
      {"empty", "", 0, ""},
  };
  for (auto const &c : cases) {
    INFO(std::string(c.name));
    CHECK(ntrip::boundedReply(c.data.data(), c.length) == c.reply);
  }
  // A null pointer gives an empty reply whatever length is claimed.
  CHECK(ntrip::boundedReply(nullptr, 100).empty());
}
