// Conversions between 8-bit text in the system code page and UTF-16.
// The system code page is the ANSI code page on Windows and UTF-8 on POSIX.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// 8-bit text in the system code page to UTF-16; bytes that do not decode become U+FFFD (POSIX) or
// what the system's conversion makes of them (Windows). No length limit.
std::u16string ansiToWide(std::string_view text);

// UTF-16 to the system code page without best-fit mapping: a character with no exact equivalent
// becomes the code page's default character ('?'), never a look-alike. No length limit.
std::string wideToAnsi(std::u16string_view text);

} // namespace platform
