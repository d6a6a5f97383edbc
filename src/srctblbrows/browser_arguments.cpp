/*
 * Parses the browser's command line into BrowserArguments and checks a LAT,LON position. Numbers
 * are read with std::from_chars, so no locale affects them. Faults pass through one lambda that
 * keeps only the first message, while parsing goes on and fills in what it can.
 */
#include "browser_arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace srctbl {

namespace {

// One leading '+' is stripped, since from_chars would reject it. The rest must be a whole
// fixed-notation number: "+48.5" gives 48.5, but "1e3", "48.5x", an empty text, infinities and NaN
// give nothing.
std::optional<double> decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

bool validPort(std::string_view port) {
  int value = 0;
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  // The whole text must be a number from 1 to 65535: "0", "65536", "+80" and "80 " are all
  // rejected.
  return !port.empty() && error == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

} // namespace

std::optional<caster::GeoPosition> parsePosition(std::string_view text) {
  // The text is split at the first comma: "47.3,-122.5" gives 47.3 and -122.5, and "91,0" fails
  // the range check.
  std::size_t comma = text.find(',');
  if (comma == std::string_view::npos)
    return std::nullopt;
  std::optional<double> latitude = decimal(text.substr(0, comma));
  std::optional<double> longitude = decimal(text.substr(comma + 1));
  if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
    return std::nullopt;
  return caster::GeoPosition{*latitude, *longitude};
}

BrowserArguments parseBrowserArguments(std::vector<std::string> const &arguments) {
  BrowserArguments parsed;
  auto fault = [&parsed](std::string text) {
    if (parsed.error.empty())
      parsed.error = std::move(text);
  };
  bool casterSeen = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // The option name is the text before any '='; an argument without '=' is its own name.
    std::string_view name = argument.substr(0, argument.find('='));
    bool takesValue = name == "--position" || name == "--choose";
    std::optional<std::string_view> value;
    // The value comes from after '=' or else from the next argument, which the loop then skips.
    if (takesValue && name.size() < argument.size())
      value = argument.substr(name.size() + 1);
    else if (takesValue && i + 1 < arguments.size())
      value = arguments[++i];

    // Help is checked first, so it is recognised even among faulty arguments.
    if (argument == "--help" || argument == "-h") {
      parsed.help = true;
    } else if (takesValue && !value) {
      fault(std::string(name) + " needs a value");
    } else if (name == "--position") {
      parsed.position = parsePosition(*value);
      if (!parsed.position)
        fault("--position \"" + std::string(*value) + "\" is not LAT,LON in decimal degrees");
    } else if (name == "--choose") {
      parsed.choose = *value;
    } else if (argument.starts_with("-") && argument.size() > 1) {
      fault("unknown option " + std::string(argument));
    } else if (casterSeen) {
      fault("more than one caster given: " + std::string(argument));
    } else {
      casterSeen = true;
      // The address is split at the last ':': "host:2102" gives host and 2102, while "host" and
      // "host:" give an empty port that becomes 2101 below.
      std::size_t colon = argument.rfind(':');
      parsed.address = argument.substr(0, colon);
      parsed.port = colon == std::string_view::npos ? "" : argument.substr(colon + 1);
    }
  }
  // The default is applied before validation, so only an explicit bad port is reported.
  if (parsed.port.empty())
    parsed.port = "2101";
  if (parsed.address.empty())
    fault("no caster address given");
  else if (!validPort(parsed.port))
    fault("the port \"" + parsed.port + "\" is not a number from 1 to 65535");
  return parsed;
}

} // namespace srctbl
