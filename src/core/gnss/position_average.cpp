/*
 * Converts positions between WGS84 latitude/longitude/height and Earth-centred Cartesian
 * coordinates, and averages a base's fixes: add() keeps each fix that has a position, and result()
 * picks the fixes to use, takes their mean in Cartesian coordinates, converts it back and measures
 * the spread along north, east and up at that mean. positionFields() then formats the mean for the
 * base dialog. result() can be called at any time and recomputes from every fix kept since the
 * last clear().
 */
#include "position_average.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace gnss {

namespace {

constexpr double kA = 6378137.0;         // WGS84 semi-major axis
constexpr double kF = 1 / 298.257223563; // flattening
constexpr double kE2 = kF * (2 - kF);    // first eccentricity squared
constexpr double kB = kA * (1 - kF);     // semi-minor axis
constexpr double kEp2 = (kA * kA - kB * kB) / (kB * kB);
constexpr double kRad = std::numbers::pi / 180;

// Formats with printf's "%.*f" into 48 characters; snprintf cuts a longer text rather than
// overrunning.
std::string fixed(double value, int decimals) {
  std::array<char, 48> text{};
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  return text.data();
}

} // namespace

Ecef toEcef(Geodetic const &p) {
  double lat = p.latitude * kRad, lon = p.longitude * kRad;
  // n is the radius of curvature in the prime vertical; at the equator it equals kA, and it grows
  // towards the poles.
  double n = kA / std::sqrt(1 - kE2 * std::sin(lat) * std::sin(lat));
  return {(n + p.height) * std::cos(lat) * std::cos(lon), (n + p.height) * std::cos(lat) * std::sin(lon),
          (n * (1 - kE2) + p.height) * std::sin(lat)};
}

Geodetic toGeodetic(Ecef const &p) {
  // Bowring's start, then a few Newton steps on the latitude: well under a micrometre anywhere on
  // or near the Earth.
  double r = std::hypot(p.x, p.y);
  double lon = std::atan2(p.y, p.x);
  // The parametric latitude, Bowring's starting estimate from z and the distance r from the axis.
  double theta = std::atan2(p.z * kA, r * kB);
  double lat = std::atan2(p.z + kEp2 * kB * std::pow(std::sin(theta), 3), r - kE2 * kA * std::pow(std::cos(theta), 3));
  double height = 0;
  for (int i = 0; i < 4; ++i) {
    double n = kA / std::sqrt(1 - kE2 * std::sin(lat) * std::sin(lat));
    // Near a pole cos(lat) goes to zero and r / cos(lat) is no longer usable, so the height is
    // taken as |z| minus the semi-minor axis; at a pole r is 0 and this is exact.
    height = std::fabs(std::cos(lat)) > 1e-9 ? r / std::cos(lat) - n : std::fabs(p.z) - kB;
    lat = std::atan2(p.z, r * (1 - kE2 * n / (n + height)));
  }
  return {lat / kRad, lon / kRad, height};
}

void PositionAverager::add(Fix const &fix) {
  // Fixes of quality 0 are dropped here, so offered counts only fixes with a position.
  if (fix.quality != FixQuality::Invalid)
    fixes_.push_back(fix);
}

PositionAverager::Result PositionAverager::result() const {
  Result result;
  result.offered = fixes_.size();
  std::size_t fixedCount = std::size_t(
      std::count_if(fixes_.begin(), fixes_.end(), [](Fix const &f) { return f.quality == FixQuality::RtkFixed; }));
  // With 12 fixes of which 10 are RTK fixed, fixedOnly is set and used is 10; with only 9 RTK
  // fixed, all 12 are used.
  result.fixedOnly = fixedCount >= kEnoughFixed;
  std::vector<Ecef> points;
  for (Fix const &f : fixes_) {
    if (result.fixedOnly && f.quality != FixQuality::RtkFixed)
      continue;
    // toEcef needs the height above the ellipsoid, so the geoid separation is added to the
    // altitude.
    points.push_back(toEcef({f.latitude, f.longitude, f.ellipsoidalHeight()}));
    if (std::find(result.qualities.begin(), result.qualities.end(), f.quality) == result.qualities.end())
      result.qualities.push_back(f.quality);
  }
  result.used = points.size();
  if (points.empty())
    return result;
  // Best first: RTK fixed, RTK float, then by the receiver's number.
  auto rank = [](FixQuality q) { return q == FixQuality::RtkFixed ? -2 : q == FixQuality::RtkFloat ? -1 : int(q); };
  std::sort(result.qualities.begin(), result.qualities.end(),
            [&](FixQuality a, FixQuality b) { return rank(a) < rank(b); });
  // The mean in Cartesian coordinates, with the first point taken off to keep the sums small.
  Ecef const origin = points.front();
  double sx = 0, sy = 0, sz = 0;
  for (Ecef const &p : points) {
    sx += p.x - origin.x;
    sy += p.y - origin.y;
    sz += p.z - origin.z;
  }
  // Never zero: an empty points list returned above.
  double const count = double(points.size());
  result.meanEcef = {origin.x + sx / count, origin.y + sy / count, origin.z + sz / count};
  result.mean = toGeodetic(result.meanEcef);
  // The spread along north, east and up at the mean.
  double lat = result.mean.latitude * kRad, lon = result.mean.longitude * kRad;
  double vn = 0, ve = 0, vu = 0;
  for (Ecef const &p : points) {
    double dx = p.x - result.meanEcef.x, dy = p.y - result.meanEcef.y, dz = p.z - result.meanEcef.z;
    // Rotates each offset from the mean into local east, north and up at the mean's latitude and
    // longitude.
    double e = -std::sin(lon) * dx + std::cos(lon) * dy;
    double n = -std::sin(lat) * std::cos(lon) * dx - std::sin(lat) * std::sin(lon) * dy + std::cos(lat) * dz;
    double u = std::cos(lat) * std::cos(lon) * dx + std::cos(lat) * std::sin(lon) * dy + std::sin(lat) * dz;
    vn += n * n;
    ve += e * e;
    vu += u * u;
  }
  // Divides by count rather than count - 1, so a single fix gives zero spread.
  result.sigmaNorth = std::sqrt(vn / count);
  result.sigmaEast = std::sqrt(ve / count);
  result.sigmaUp = std::sqrt(vu / count);
  return result;
}

std::array<std::string, 3> positionFields(PositionAverager::Result const &result, PositionForm form) {
  if (form == PositionForm::Ecef)
    return {fixed(result.meanEcef.x, 4), fixed(result.meanEcef.y, 4), fixed(result.meanEcef.z, 4)};
  return {fixed(result.mean.latitude, 9), fixed(result.mean.longitude, 9), fixed(result.mean.height, 3)};
}

} // namespace gnss
