// Conversions with the system code page; the expectations are those of code page 1252, which
// Wine uses for an English or C locale.
#include "codepage.h"

#include <doctest.h>

#include <windows.h>

using namespace platform;

// Characters with no exact 1252 byte become '?' rather than a best-fit letter: in "Łódź" only ó
// keeps its byte, 0xF3.
TEST_CASE("UTF-16 to code page 1252: exact characters only, '?' for the rest") {
  // The expected bytes hold only under code page 1252; on any other ANSI code page the test stops
  // here.
  REQUIRE_MESSAGE(::GetACP() == 1252, "run with an English or C locale");
  struct Case {
    char const *name;
    std::u16string wide;
    std::string ansi;
  };
  Case const cases[] = {
      {"empty", u"", ""},
      {"ASCII", u"adb devices", "adb devices"},
      {"Latin-1 letter", u"caf\u00e9", "caf\xe9"},
      {"outside Latin-1, in 1252", u"\u20ac \u2013", "\x80 \x96"},
      {"L with stroke, best fit L", u"\u0141\u00f3d\u017a",
       "?\xf3"
       "d?"},
      {"A with macron, best fit A", u"\u0100", "?"},
      {"fullwidth A, best fit A", u"\uff21", "?"},
      {"infinity, best fit 8", u"\u221e", "?"},
  };
  for (auto const &c : cases) {
    INFO(std::string(c.name));
    CHECK(wideToAnsi(c.wide) == c.ansi);
  }
}

TEST_CASE("code page 1252 to UTF-16") {
  REQUIRE_MESSAGE(::GetACP() == 1252, "run with an English or C locale");
  struct Case {
    char const *name;
    std::string ansi;
    std::u16string wide;
  };
  // The "NUL inside" case is built with explicit lengths, so the zero byte must come through
  // instead of ending the text.
  Case const cases[] = {
      {"empty", "", u""},
      {"ASCII", "echo", u"echo"},
      {"upper half", "\xe9\x80\x96", u"\u00e9\u20ac\u2013"},
      {"NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (auto const &c : cases) {
    INFO(std::string(c.name));
    CHECK(ansiToWide(c.ansi) == c.wide);
  }
}

TEST_CASE("every byte of the code page survives a round trip") {
  REQUIRE_MESSAGE(::GetACP() == 1252, "run with an English or C locale");
  // Byte 0 is left out; each of bytes 1 to 255 must go to UTF-16 and come back as the same single
  // byte.
  for (int byte = 1; byte < 256; ++byte) {
    CAPTURE(byte);
    std::string one(1, static_cast<char>(byte));
    CHECK(wideToAnsi(ansiToWide(one)) == one);
  }
}

// 5000 copies of 'a' plus é make 5001 characters; the é at the very end shows the tail is
// converted too.
TEST_CASE("texts longer than 2048 characters are converted whole") {
  std::string ansi(5000, 'a');
  ansi += "\xe9";
  std::u16string wide(5000, u'a');
  wide += u'\u00e9';
  CHECK(ansiToWide(ansi) == wide);
  CHECK(wideToAnsi(wide) == ansi);
}
