// How the device tools and the interpreter's shell words are spelled on each system.
#pragma once

#include <array>
#include <string_view>

namespace platform {

#ifdef _WIN32
inline constexpr std::string_view kAdb = "adbtool\\adb";
inline constexpr std::string_view kFastboot = "adbtool\\fastboot";
// Upper-cased command lines that open a nested interactive shell in the console.
inline constexpr std::array<std::string_view, 3> kShellWords = {"CMD", "ADB SHELL", "ADBTOOL\\ADB SHELL"};
#else
inline constexpr std::string_view kAdb = "adbtool/adb";
inline constexpr std::string_view kFastboot = "adbtool/fastboot";
inline constexpr std::array<std::string_view, 3> kShellWords = {"SH", "ADB SHELL", "ADBTOOL/ADB SHELL"};
#endif

} // namespace platform
