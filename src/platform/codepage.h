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

// 8-bit text in the system code page to UTF-8, each character as ansiToWide makes it. Text that
// is valid UTF-8 in a UTF-8 code page comes back unchanged.
std::string ansiToUtf8(std::string_view text);

// UTF-8 (valid, as ansiToUtf8 makes it) to the system code page, as wideToAnsi does.
std::string utf8ToAnsi(std::string_view text);

// Decodes console output that arrives in pieces into UTF-8: the first bytes of a character cut
// off at the end of one piece are kept until the rest arrives, so the text equals that of the
// whole output decoded at once, however it was cut.
class StreamDecoder {
public:
  std::string decode(std::string_view bytes);

private:
  std::string held_;
};

// How many bytes at the end of `bytes` may begin a character whose remaining bytes have not
// arrived yet (a UTF-8 sequence, or a double-byte lead byte in an East Asian code page).
std::size_t incompleteTail(std::string_view bytes);
// The same for UTF-8: a sequence is held back only while what has arrived of it is valid.
std::size_t utf8IncompleteTail(std::string_view bytes);

} // namespace platform
