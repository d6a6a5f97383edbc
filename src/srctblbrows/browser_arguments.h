// The browser's command line: srctblbrows ADDRESS:PORT [--position LAT,LON] [--choose MOUNTPOINT]
#pragma once

#include "core/caster/great_circle.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace srctbl {

inline constexpr std::string_view kUsage = "srctblbrows ADDRESS:PORT [--position LAT,LON] [--choose MOUNTPOINT]";

struct BrowserArguments {
  std::string address;
  std::string port; // as given; "2101" when the command line gives none
  std::optional<caster::GeoPosition> position;
  std::string choose; // mountpoint to choose as soon as the table lists it
  bool help = false;
  std::string error; // what is wrong with the command line; empty when nothing is
};

// The arguments after the program name. The port is split off at the last ':'. A command line
// with a fault still gives whatever it could read, and names the fault in `error`.
BrowserArguments parseBrowserArguments(std::vector<std::string> const &arguments);

// "LAT,LON" in decimal degrees with a point; empty when it is not that or out of range.
std::optional<caster::GeoPosition> parsePosition(std::string_view text);

} // namespace srctbl
