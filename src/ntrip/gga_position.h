// The position in a GGA sentence, for the source-table browser's distances.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ntrip {

struct GgaPosition {
  double latitude = 0;  // degrees north
  double longitude = 0; // degrees east
};

// The position of a "$GPGGA" or "$GNGGA" sentence: latitude ddmm.mmmm with N or S and longitude
// dddmm.mmmm with E or W, in decimal degrees. The checksum is not checked (the sentence is typed by
// hand). Empty when the sentence is of another kind or its position fields are empty or broken
// (minutes of 60 or more, degrees out of range, a hemisphere other than N, S, E, W).
std::optional<GgaPosition> ggaPosition(std::string_view sentence);

// "LAT,LON" with six decimals and a point whatever the locale, as the browser's --position takes it.
std::string positionArgument(GgaPosition position);

} // namespace ntrip
