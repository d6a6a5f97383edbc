// The line end of the system's own text: command lines for its interpreter, and text files it
// writes. cmd.exe wants CR LF; a CR reaching sh would become part of the last argument of every
// command.
#pragma once

#include <string_view>

namespace platform {

#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

} // namespace platform
