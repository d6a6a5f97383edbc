// Words for an interpreter: how sh and cmd.exe read a quoted word, which of the two the console
// runs, and the blanks around a word.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class Quoting {
  Sh,  // single quotes; a quote inside becomes '\''
  Cmd, // double quotes
};

#ifdef _WIN32
inline constexpr Quoting kConsoleQuoting = Quoting::Cmd;
#else
inline constexpr Quoting kConsoleQuoting = Quoting::Sh;
#endif

// `text` as it stands between the quotes: for sh a quote becomes '\'' (the quoted part ends, an
// escaped quote follows, a new part begins); cmd.exe has no escape for a double quote inside
// quotes, and Windows file names cannot hold one, so double quotes are left out.
std::string quotedInside(std::string_view text, Quoting quoting);

// `text` as one quoted word, so that blanks and shell characters in it stay text and run nothing.
std::string quotedWord(std::string_view text, Quoting quoting);

// Spaces and tabs: the blanks around the words of casters' answers.
inline constexpr std::string_view kSpaceAndTab = " \t";

// `text` without the characters of `blanks` at its start and its end.
std::string_view trimmed(std::string_view text, std::string_view blanks = kSpaceAndTab);

} // namespace platform
