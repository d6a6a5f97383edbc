/*
 * Parses a sign, a base prefix and digits into a long, adding up an unsigned magnitude checked
 * against a limit set by the sign; the base check rejects hex letters in decimal.
 */
#include "integer_text.h"

#include <limits>

namespace platform {

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::optional<long> parseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  // A digit must follow the prefix: "0x" alone is read as decimal and fails at 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty())
    return std::nullopt;
  // Accumulated as a magnitude so that the most negative long is reachable.
  unsigned long limit = negative ? static_cast<unsigned long>(std::numeric_limits<long>::max()) + 1
                                 : static_cast<unsigned long>(std::numeric_limits<long>::max());
  unsigned long magnitude = 0;
  for (char c : text) {
    int value = hexDigitValue(c);
    if (value < 0 || unsigned(value) >= base)
      return std::nullopt;
    unsigned digit = static_cast<unsigned>(value);
    // Tests whether magnitude * base + digit exceeds limit without forming the product, so the
    // test cannot wrap.
    if (magnitude > (limit - digit) / base)
      return std::nullopt;
    magnitude = magnitude * base + digit;
  }
  if (!negative)
    return static_cast<long>(magnitude);
  // Negates magnitude - 1 and then subtracts one, because the magnitude of the most negative long
  // does not fit in a long; "-0" gives 0.
  return magnitude == 0 ? 0L : -static_cast<long>(magnitude - 1) - 1;
}

} // namespace platform
