// RTCM 3 as a caster carries it: frames, what the messages a rover needs say, and everything else
// in the stream named for what it looks like. Plain functions and a scanner fed with bytes as they
// arrive; the findings are the same however the bytes are cut.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace caster {

// CRC-24Q (polynomial 0x1864CFB, initial value 0, most significant bit first) of `bytes`.
std::uint32_t crc24q(std::string_view bytes);

// A short name for a message number: 1005 "Station position", 1077 "GPS MSM7"; "Proprietary" for
// 4001–4095 and "Unknown message" for what the table does not hold.
std::string messageName(int number);

enum class Constellation { Gps, Glonass, Galileo, Sbas, Qzss, BeiDou, NavIC };
inline constexpr std::size_t kConstellations = 7;
std::string_view constellationName(Constellation constellation);

// The constellation and MSM level (1–7) of an MSM message number (1071–1137); empty for others.
struct MsmKind {
  Constellation constellation;
  int level;
};
std::optional<MsmKind> msmKind(int number);

// Orbit and clock corrections (1057–1068, 1240–1263): state-space streams carry no observations.
bool isSsrMessage(int number);
// Observations a rover computes RTK with: 1001–1004, 1009–1012 and the MSM messages.
bool isObservationMessage(int number);

struct Geodetic {
  double latitude = 0;  // degrees north
  double longitude = 0; // degrees east
  double height = 0;    // metres above the WGS84 ellipsoid
};
// Earth-centred coordinates in metres to latitude, longitude and ellipsoidal height on WGS84.
Geodetic ecefToGeodetic(double x, double y, double z);

struct Station {
  int id = 0;
  int itrfYear = 0;
  double x = 0, y = 0, z = 0;          // antenna reference point, metres, ECEF
  std::optional<double> antennaHeight; // metres, from 1006
  bool operator==(Station const &) const = default;
};

// 1005 and 1006 payloads (message number first); empty when too short or of another number.
std::optional<Station> decodeStation(std::string_view payload);

struct Descriptors {
  std::string antenna;
  std::string antennaSerial;
  std::string receiver;
  std::string firmware;
  std::string receiverSerial;
  bool operator==(Descriptors const &) const = default;
};
// A 1033 payload; empty when too short or of another number.
std::optional<Descriptors> decodeDescriptors(std::string_view payload);

// The epoch time of an MSM payload: milliseconds of the GPS (or Galileo, BeiDou...) week, of the
// day for GLONASS. Empty when too short or not MSM.
std::optional<std::uint32_t> msmEpoch(std::string_view payload);

// The satellite mask of an MSM payload: bit i set for satellite i + 1. Empty when too short.
std::optional<std::bitset<64>> msmSatellites(std::string_view payload);

// What bytes that are not RTCM 3 frames look like.
enum class OtherKind { Nmea, Rtcm2, SourceTable, Html, Text, Binary };
inline constexpr std::size_t kOtherKinds = 6;
std::string_view otherKindName(OtherKind kind);

struct MessageStats {
  std::uint64_t count = 0;
  std::uint64_t bytes = 0; // whole frames
  double first = 0;        // seconds, when the first and the last came
  double last = 0;
  // MSM messages: the epoch times (milliseconds of the week, of the day for GLONASS) of the first
  // and the last, and how many epochs came, each counted when its time differs from the one before.
  std::optional<std::uint32_t> firstEpoch, lastEpoch;
  std::uint64_t epochs = 0;
  std::uint64_t epochSpan = 0; // milliseconds from the first epoch to the last, across rollovers
  bool operator==(MessageStats const &) const = default;
  // Seconds between two: from the epoch times where they advance, else from when they came; empty
  // with fewer than two or all at one time.
  std::optional<double> interval() const;
};

struct StreamFindings {
  std::uint64_t bytes = 0;      // all bytes fed
  std::uint64_t frameBytes = 0; // bytes in frames whose CRC held
  std::uint64_t badFrames = 0;  // frames whose CRC failed
  std::uint64_t cutFrames = 0;  // a frame the stream ended inside
  std::map<int, MessageStats> messages;
  std::optional<Station> station; // the latest 1005 or 1006
  std::optional<Descriptors> descriptors;
  std::array<std::bitset<64>, kConstellations> satellites{};
  std::array<std::bitset<8>, kConstellations> msmLevels{}; // bit N for MSM level N
  std::array<std::uint64_t, kOtherKinds> otherBytes{};
  bool operator==(StreamFindings const &) const = default;

  std::uint64_t other() const;
  bool has(int number) const { return messages.contains(number); }
};

class StreamScanner {
public:
  // The next bytes of the stream, which came at `seconds` (any clock that does not go back).
  void feed(std::string_view bytes, double seconds);
  // The stream has ended: what is held back waiting for the rest of a frame is classified.
  void finish();
  StreamFindings const &findings() const { return findings_; }

private:
  void frame(std::string_view frame, double seconds);
  void junk(std::string_view bytes);
  void flushJunk();

  StreamFindings findings_;
  std::string pending_;        // bytes not yet known to be a frame or not
  std::string junk_;           // a run of bytes that are not frames, classified as a whole
  std::uint64_t badUntil_ = 0; // stream offset where the last frame found bad ends
};

} // namespace caster
