// A base's reference position from the receiver's own fixes: the mean over a while, its spread,
// and the three fields of the base dialog in either of its forms. Plain code, no Qt.
#pragma once

#include "core/gnss/nmea.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace gnss {

struct Ecef {
  double x = 0, y = 0, z = 0; // metres
};

struct Geodetic {
  double latitude = 0, longitude = 0; // degrees
  double height = 0;                  // metres above the WGS84 ellipsoid
};

Ecef toEcef(Geodetic const &position);
Geodetic toGeodetic(Ecef const &position);

// Collects fixes and averages them. Fixes without a position (quality 0) are never taken; RTK
// fixed ones alone are used once there are kEnoughFixed of them.
class PositionAverager {
public:
  static constexpr std::size_t kEnoughFixed = 10;

  void add(Fix const &fix);
  void clear() { fixes_.clear(); }

  struct Result {
    std::size_t used = 0;              // fixes in the mean
    std::size_t offered = 0;           // fixes taken so far
    std::vector<FixQuality> qualities; // of the fixes in the mean, each once, best first
    bool fixedOnly = false;            // RTK fixed alone were enough
    Geodetic mean;
    Ecef meanEcef;
    double sigmaNorth = 0, sigmaEast = 0, sigmaUp = 0; // standard deviations in metres
  };
  // Empty (used == 0) until a fix was taken.
  Result result() const;

private:
  std::vector<Fix> fixes_;
};

// The base dialog's position list: item 0 "X/Y/Z-ECEF (m)", item 1 "Lat/Lon/Height (deg/m)".
enum class PositionForm { Ecef = 0, LatLonHeight = 1 };

// The three reference-position fields: decimal degrees with nine decimals (a tenth of a
// millimetre) and the ellipsoidal height in metres with three, or X, Y, Z in metres with four.
std::array<std::string, 3> positionFields(PositionAverager::Result const &result, PositionForm form);

} // namespace gnss
