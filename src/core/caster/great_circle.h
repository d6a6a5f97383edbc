// Distance between two points on the Earth, for sorting mountpoints nearest first.
#pragma once

namespace caster {

struct GeoPosition {
  double latitude = 0;  // degrees north
  double longitude = 0; // degrees east
};

// Great-circle distance in kilometres on a sphere of the Earth's mean radius (haversine formula,
// exact for near and antipodal points alike).
double greatCircleKm(GeoPosition from, GeoPosition to);

} // namespace caster
