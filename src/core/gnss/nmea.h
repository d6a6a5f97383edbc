// NMEA 0183 as receivers print it (2.3 to 4.11): the sentences found in any stream of bytes, and
// the receiver's fix as they describe it. Plain code, no Qt: the console's output is fed in
// pieces as it was read, and the fix state is a value the windows show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gnss {

enum class Constellation : std::uint8_t { Gps, Glonass, Galileo, BeiDou, Qzss, NavIC, Sbas, Other };
inline constexpr std::size_t kConstellations = 8;

// "GPS", "GLONASS", "Galileo", "BeiDou", "QZSS", "NavIC", "SBAS", "Other".
std::string_view constellationName(Constellation system);

// GGA's fix quality, the number the receiver prints.
enum class FixQuality : std::uint8_t {
  Invalid = 0,
  Gps = 1,
  Dgps = 2,
  Pps = 3,
  RtkFixed = 4,
  RtkFloat = 5,
  DeadReckoning = 6,
  Manual = 7,
  Simulation = 8,
};

// "No fix", "GPS", "DGPS", "PPS", "RTK fixed", "RTK float", "Dead reckoning", "Manual", "Simulation".
std::string_view fixWords(FixQuality quality);

struct UtcTime {
  int hour = 0, minute = 0;
  double second = 0;
  // From RMC or ZDA; 0 while no sentence gave one.
  int year = 0, month = 0, day = 0;

  bool operator==(UtcTime const &) const = default;
};

// One position fix, as a GGA with a fix quality other than 0 gives it.
struct Fix {
  std::string talker; // "GN", "GP", ...: the receiver's own, for a GGA built from it
  FixQuality quality = FixQuality::Invalid;
  double latitude = 0;  // degrees north
  double longitude = 0; // degrees east
  double altitude = 0;  // metres above the geoid (mean sea level)
  double geoidSeparation = 0;
  std::optional<int> satellites;
  std::optional<double> hdop;
  std::optional<double> correctionAge; // seconds
  std::optional<int> station;
  std::optional<UtcTime> time;

  double ellipsoidalHeight() const { return altitude + geoidSeparation; }
  bool operator==(Fix const &) const = default;
};

struct Satellite {
  Constellation system = Constellation::Other;
  int prn = 0;
  std::optional<int> elevation; // degrees, -90..90
  std::optional<int> azimuth;   // degrees, 0..359
  std::optional<int> cn0;       // dB-Hz, the best of the signals reported
  bool used = false;            // in the last GSA of its constellation

  bool operator==(Satellite const &) const = default;
};

// What the sentences said last. Each value is empty until a sentence gave it, or when the latest
// sentence that carries it left it empty.
struct FixState {
  std::string talker;                // of the last GGA
  std::optional<FixQuality> quality; // GGA
  std::optional<int> satellitesUsed; // GGA's count
  std::optional<double> latitude, longitude, altitude, geoidSeparation;
  std::optional<double> hdop, pdop, vdop; // HDOP from GSA when GGA left it out
  std::optional<double> correctionAge;
  std::optional<int> station;
  std::optional<int> gsaMode;                           // 1 no fix, 2 2D, 3 3D
  std::optional<char> rmcStatus, rmcMode;               // 'A' valid or 'V'; the mode indicator (A, D, F, R, E, N...)
  std::optional<double> speedKmh, course;               // VTG (or RMC), course over ground true
  std::optional<double> sigmaNorth, sigmaEast, sigmaUp; // GST, metres
  std::optional<UtcTime> time;
  // Every satellite in view from the last complete GSV set of each constellation and signal.
  std::vector<Satellite> satellites;
  // Satellites used per constellation, from GSA.
  std::array<int, kConstellations> usedCount{};
  std::optional<Fix> lastFix; // the last GGA with a fix

  std::optional<double> ellipsoidalHeight() const {
    if (!altitude || !geoidSeparation)
      return altitude;
    return *altitude + *geoidSeparation;
  }
  int inView(Constellation system) const;
  bool operator==(FixState const &) const = default;
};

// Finds sentences in a byte stream cut anywhere, checks them and keeps the fix state. A sentence
// runs from '$' to CR or LF; a byte that is not printable ASCII, or a line longer than kLineMax,
// drops it, and the next '$' begins another.
class NmeaDecoder {
public:
  // High-precision receivers exceed NMEA's 82 characters.
  static constexpr std::size_t kLineMax = 256;

  struct Counts {
    std::uint64_t used = 0;             // sentences that changed the state
    std::uint64_t checksumFailures = 0; // a wrong or malformed checksum: not used
    std::uint64_t malformed = 0;        // too long, cut by a non-text byte, a field that is no number
    std::uint64_t ignored = 0;          // proprietary ($P...), other talkers, other sentences
  };

  void feed(std::string_view bytes);
  // One sentence without its line end, from '$' on.
  void feedSentence(std::string_view line);
  // Forgets the state and any sentence begun (another receiver).
  void reset();

  // The satellites are merged from their sets when the state is asked for, not with every sentence.
  FixState const &state() const;
  Counts const &counts() const { return counts_; }
  // Grows with every sentence used.
  std::uint64_t revision() const { return counts_.used; }

  // Called for each GGA with a fix, as it is taken.
  std::function<void(Fix const &)> onFix;

private:
  struct GsvSet {
    Constellation system = Constellation::Other;
    int signal = 0;
    int parts = 0, next = 0; // messages in the set, the one expected next (1-based)
    std::vector<Satellite> satellites;
  };
  struct ViewSet {
    Constellation system;
    int signal;
    std::vector<Satellite> satellites;
  };

  void handle(std::string_view body);
  bool gga(std::string_view talker, std::vector<std::string_view> const &f);
  bool rmc(std::vector<std::string_view> const &f);
  bool gsa(std::string_view talker, std::vector<std::string_view> const &f);
  bool gsv(std::string_view talker, std::vector<std::string_view> const &f);
  bool gst(std::vector<std::string_view> const &f);
  bool vtg(std::vector<std::string_view> const &f);
  bool zda(std::vector<std::string_view> const &f);
  void rebuildSatellites() const;

  std::array<char, kLineMax> line_{};
  std::size_t length_ = 0;
  bool collecting_ = false;
  std::vector<std::string_view> fields_;
  mutable FixState state_;
  mutable bool satellitesStale_ = false;
  Counts counts_;
  std::vector<GsvSet> pending_;
  std::vector<ViewSet> views_;
  std::array<std::vector<int>, kConstellations> used_;
};

// XOR of the bytes between '$' and '*'.
std::uint8_t nmeaChecksum(std::string_view body);

// A GGA sentence for the caster from `fix` (with "\r\n" left off): the fix's talker, UTC time,
// position with six decimals of minutes, quality, satellites, HDOP, heights, and a valid checksum.
std::string buildGga(Fix const &fix);

} // namespace gnss
