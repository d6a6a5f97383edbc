#include "integer_text.h"

#include <limits>

namespace platform {

std::optional<long> parseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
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
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
    if (magnitude > (limit - digit) / base)
      return std::nullopt;
    magnitude = magnitude * base + digit;
  }
  if (!negative)
    return static_cast<long>(magnitude);
  return magnitude == 0 ? 0L : -static_cast<long>(magnitude - 1) - 1;
}

} // namespace platform
