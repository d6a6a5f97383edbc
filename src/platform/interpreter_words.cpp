/*
 * Builds quoted words for sh or cmd.exe, where quotedWord wraps what quotedInside returns in the
 * quote, and trims blanks.
 */
#include "interpreter_words.h"

namespace platform {

std::string quotedInside(std::string_view text, Quoting quoting) {
  char const quote = quoting == Quoting::Sh ? '\'' : '"';
  std::string inside;
  for (char c : text) {
    if (c != quote)
      inside += c;
    else if (quoting == Quoting::Sh)
      inside += "'\\''";
  }
  return inside;
}

std::string quotedWord(std::string_view text, Quoting quoting) {
  char const quote = quoting == Quoting::Sh ? '\'' : '"';
  return quote + quotedInside(text, quoting) + quote;
}

std::string_view trimmed(std::string_view text, std::string_view blanks) {
  std::size_t const first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos)
    return {};
  // find_last_not_of cannot fail here because at least one character is not blank; all-blank text
  // returned empty above.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace platform
