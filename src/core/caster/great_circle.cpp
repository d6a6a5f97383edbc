/*
 * Haversine distance between two latitude and longitude pairs given in degrees.
 */
#include "core/caster/great_circle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace caster {

double greatCircleKm(GeoPosition from, GeoPosition to) {
  constexpr double kEarthRadiusKm = 6371.0088;
  constexpr double kRadians = std::numbers::pi / 180;
  double lat1 = from.latitude * kRadians;
  double lat2 = to.latitude * kRadians;
  double sinLat = std::sin((lat2 - lat1) / 2);
  double sinLon = std::sin((to.longitude - from.longitude) * kRadians / 2);
  double h = sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon;
  // h is clamped to [0, 1] because rounding can push it just past 1 near antipodal points, and
  // asin would then return NaN.
  return 2 * kEarthRadiusKm * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

} // namespace caster
