/*
 * Recognises RTCM 3 frames in a caster's stream and summarises what they carry.
 * StreamScanner::feed looks for the preamble, then checks the reserved bits, the length and
 * CRC-24Q before handing each whole frame to frame(). frame() counts messages per number and
 * decodes the station position, the antenna and receiver descriptors, MSM epochs and satellite
 * masks. Bytes outside valid frames gather in runs of at most kRun bytes, which flushJunk sorts
 * into HTML, source table, NMEA, RTCM 2, text or binary. A frame cut across pieces waits in
 * pending_, and finish() must be called at the end to account for it and for the last run.
 */
#include "rtcm3.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>

namespace caster {

namespace {

// Frames: preamble, 6 reserved bits and a 10-bit length, payload, 24-bit CRC.
constexpr unsigned char kPreamble = 0xd3;
constexpr std::size_t kHeader = 3;
constexpr std::size_t kCrc = 3;
// A run of other bytes is named as a whole, and at most this much at a time, so that how the
// stream is cut into pieces does not change the names.
constexpr std::size_t kRun = 4096;

// CRC-24Q four bytes at a time: the 24-bit register is kept in the top of 32 bits, so the usual
// tables of a most-significant-first 32-bit CRC apply (polynomial 0x1864CFB shifted up by 8).
using CrcTables = std::array<std::array<std::uint32_t, 256>, 4>;

// tables[0][i] is the register after shifting in byte i. Each later table adds one more byte of
// zeros, so tables[t] gives the effect of a byte t places earlier, which lets crc24q fold four
// bytes with one lookup each.
constexpr CrcTables crcTables() {
  CrcTables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x864cfb00u : crc << 1;
    tables[0][i] = crc;
  }
  for (std::size_t t = 1; t < 4; ++t)
    for (std::uint32_t i = 0; i < 256; ++i)
      tables[t][i] = (tables[t - 1][i] << 8) ^ tables[0][tables[t - 1][i] >> 24];
  return tables;
}

constexpr CrcTables kCrcTables = crcTables();

// Bits of a payload, most significant first; reads past the end give zeros (callers check lengths).
class Bits {
public:
  explicit Bits(std::string_view bytes) : bytes_(bytes) {}
  std::size_t size() const { return bytes_.size() * 8; }
  // Reads count bits, most significant first, and advances the position even past the end.
  std::uint64_t take(int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i, ++pos_) {
      std::size_t byte = pos_ / 8;
      unsigned bit = byte < bytes_.size() ? (static_cast<unsigned char>(bytes_[byte]) >> (7 - pos_ % 8)) & 1u : 0u;
      value = (value << 1) | bit;
    }
    return value;
  }
  std::int64_t takeSigned(int count) {
    // Two's complement of count bits: four bits 1111 give 15 - 16 = -1.
    std::uint64_t value = take(count);
    if (value & (std::uint64_t{1} << (count - 1)))
      return static_cast<std::int64_t>(value) - (std::int64_t{1} << count);
    return static_cast<std::int64_t>(value);
  }
  void skip(std::size_t count) { pos_ += count; }
  std::size_t position() const { return pos_; }
  // A length byte and that many characters; empty when they run past the end.
  std::optional<std::string> text() {
    // The length is checked before any character is read, so a truncated text leaves the position
    // just after its length byte.
    std::size_t length = take(8);
    if (pos_ + length * 8 > size())
      return {};
    std::string result;
    for (std::size_t i = 0; i < length; ++i)
      result += static_cast<char>(take(8));
    return result;
  }

private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// The first 12 bits: bytes 0x3E 0xD0 give 0x3ED = 1005. Payloads under two bytes give -1.
int messageNumber(std::string_view payload) {
  if (payload.size() < 2)
    return -1;
  return (static_cast<unsigned char>(payload[0]) << 4) | (static_cast<unsigned char>(payload[1]) >> 4);
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

bool isPrintable(unsigned char c) { return (c >= 0x20 && c < 0x7f) || c == '\t' || c == '\r' || c == '\n'; }

// An NMEA sentence at the start of `run`: "$", a talker and type, a field separator, printable
// characters and a line end within NMEA's length (with room for high-precision receivers).
std::size_t nmeaLength(std::string_view run) {
  // Accepts three to six letters or digits after '$', then ',' or '*'. The LF must come before
  // index 160, and every byte up to it must be printable. The returned length includes the LF.
  if (run.size() < 8 || run[0] != '$')
    return 0;
  std::size_t i = 1;
  while (i < run.size() && i < 7 && std::isalnum(static_cast<unsigned char>(run[i])))
    ++i;
  if (i < 4 || i >= run.size() || (run[i] != ',' && run[i] != '*'))
    return 0;
  for (; i < run.size() && i < 160; ++i) {
    unsigned char c = static_cast<unsigned char>(run[i]);
    if (c == '\n')
      return i + 1;
    if (!isPrintable(c))
      return 0;
  }
  return 0;
}

} // namespace

// Over an intact frame, including its own three CRC bytes, the result is 0, which is how feed
// tests frames. An empty input also gives 0.
std::uint32_t crc24q(std::string_view bytes) {
  std::uint32_t crc = 0;
  auto const *p = reinterpret_cast<unsigned char const *>(bytes.data());
  std::size_t n = bytes.size();
  // XORs four bytes into the whole 32-bit word, then combines one lookup per byte. The register's
  // low eight bits stay zero.
  for (; n >= 4; n -= 4, p += 4) {
    crc ^= (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    crc = kCrcTables[3][crc >> 24] ^ kCrcTables[2][(crc >> 16) & 0xff] ^ kCrcTables[1][(crc >> 8) & 0xff] ^
          kCrcTables[0][crc & 0xff];
  }
  // The remaining one to three bytes are taken one at a time.
  for (; n > 0; --n, ++p)
    crc = (crc << 8) ^ kCrcTables[0][(crc >> 24) ^ *p];
  return crc >> 8;
}

std::string_view constellationName(Constellation constellation) {
  static constexpr std::array<std::string_view, kConstellations> names = {"GPS",  "GLONASS", "Galileo", "SBAS",
                                                                          "QZSS", "BeiDou",  "NavIC"};
  // The list is indexed by the enumerator's value.
  return names[static_cast<std::size_t>(constellation)];
}

std::optional<MsmKind> msmKind(int number) {
  // Numbers 1071 to 1137 whose last digit is 1 to 7. The tens give the system: 1077 is GPS MSM7
  // and 1127 is BeiDou MSM7.
  if (number < 1071 || number > 1137)
    return {};
  int level = number % 10;
  if (level < 1 || level > 7)
    return {};
  static constexpr std::array<Constellation, kConstellations> order = {
      Constellation::Gps,  Constellation::Glonass, Constellation::Galileo, Constellation::Sbas,
      Constellation::Qzss, Constellation::BeiDou,  Constellation::NavIC};
  return MsmKind{order[static_cast<std::size_t>((number - 1071) / 10)], level};
}

bool isSsrMessage(int number) { return (number >= 1057 && number <= 1068) || (number >= 1240 && number <= 1263); }

bool isObservationMessage(int number) {
  return (number >= 1001 && number <= 1004) || (number >= 1009 && number <= 1012) || msmKind(number).has_value();
}

std::string messageName(int number) {
  if (auto msm = msmKind(number))
    return std::string(constellationName(msm->constellation)) + " MSM" + std::to_string(msm->level);
  struct Entry {
    int number;
    char const *name;
  };
  static constexpr Entry names[] = {
      {1001, "GPS L1 observations"},
      {1002, "GPS L1 observations, extended"},
      {1003, "GPS L1/L2 observations"},
      {1004, "GPS L1/L2 observations, extended"},
      {1005, "Station position"},
      {1006, "Station position and antenna height"},
      {1007, "Antenna descriptor"},
      {1008, "Antenna descriptor and serial number"},
      {1009, "GLONASS L1 observations"},
      {1010, "GLONASS L1 observations, extended"},
      {1011, "GLONASS L1/L2 observations"},
      {1012, "GLONASS L1/L2 observations, extended"},
      {1013, "System parameters"},
      {1019, "GPS ephemeris"},
      {1020, "GLONASS ephemeris"},
      {1029, "Text message"},
      {1033, "Receiver and antenna descriptors"},
      {1041, "NavIC ephemeris"},
      {1042, "BeiDou ephemeris"},
      {1044, "QZSS ephemeris"},
      {1045, "Galileo F/NAV ephemeris"},
      {1046, "Galileo I/NAV ephemeris"},
      {1057, "GPS SSR orbit correction"},
      {1058, "GPS SSR clock correction"},
      {1059, "GPS SSR code bias"},
      {1060, "GPS SSR orbit and clock correction"},
      {1061, "GPS SSR URA"},
      {1062, "GPS SSR high-rate clock correction"},
      {1063, "GLONASS SSR orbit correction"},
      {1064, "GLONASS SSR clock correction"},
      {1065, "GLONASS SSR code bias"},
      {1066, "GLONASS SSR orbit and clock correction"},
      {1067, "GLONASS SSR URA"},
      {1068, "GLONASS SSR high-rate clock correction"},
      {1230, "GLONASS code-phase biases"},
  };
  for (Entry const &entry : names)
    if (entry.number == number)
      return entry.name;
  if (number >= 1240 && number <= 1263) {
    static constexpr char const *systems[] = {"Galileo", "QZSS", "SBAS", "BeiDou"};
    static constexpr char const *kinds[] = {
        "orbit correction",          "clock correction", "code bias", "orbit and clock correction", "URA",
        "high-rate clock correction"};
    // Six kinds per system: 1243 is Galileo "orbit and clock correction".
    return std::string(systems[(number - 1240) / 6]) + " SSR " + kinds[(number - 1240) % 6];
  }
  if (number >= 4001 && number <= 4095)
    return number == 4072 ? "Proprietary (u-blox)" : "Proprietary";
  return "Unknown message";
}

Geodetic ecefToGeodetic(double x, double y, double z) {
  // Equatorial radius and flattening of the reference ellipsoid, with e2 the squared eccentricity.
  constexpr double a = 6378137.0;
  constexpr double f = 1 / 298.257223563;
  constexpr double e2 = f * (2 - f);
  constexpr double degrees = 180 / std::numbers::pi;
  Geodetic result;
  double p = std::hypot(x, y);
  result.longitude = std::atan2(y, x) * degrees;
  // On the polar axis the longitude means nothing and the latitude is ±90. The height is measured
  // from the polar radius a(1 - f).
  if (p < 1e-6) {
    result.latitude = z >= 0 ? 90 : -90;
    result.height = std::abs(z) - a * (1 - f);
    return result;
  }
  // Starts from the latitude at zero height. Each pass refines the height from the current
  // latitude, then refines the latitude from that height, and eight passes are fixed.
  double latitude = std::atan2(z, p * (1 - e2));
  double height = 0;
  for (int i = 0; i < 8; ++i) {
    double sine = std::sin(latitude);
    double n = a / std::sqrt(1 - e2 * sine * sine);
    height = p / std::cos(latitude) - n;
    latitude = std::atan2(z, p * (1 - e2 * n / (n + height)));
  }
  result.latitude = latitude * degrees;
  result.height = height;
  return result;
}

std::optional<Station> decodeStation(std::string_view payload) {
  int number = messageNumber(payload);
  // 1005 needs 152 bits (19 bytes). 1006 adds a 16-bit antenna height, so it needs 21 bytes.
  if ((number != 1005 || payload.size() < 19) && (number != 1006 || payload.size() < 21))
    return {};
  Bits bits(payload);
  // Skips the 12-bit message number. The 4 bits after the year and the 2 bits before each
  // coordinate are not used.
  bits.skip(12);
  Station station;
  station.id = static_cast<int>(bits.take(12));
  station.itrfYear = static_cast<int>(bits.take(6));
  bits.skip(4);
  // The signed 38-bit counts are scaled by 1e-4.
  station.x = static_cast<double>(bits.takeSigned(38)) * 1e-4;
  bits.skip(2);
  station.y = static_cast<double>(bits.takeSigned(38)) * 1e-4;
  bits.skip(2);
  station.z = static_cast<double>(bits.takeSigned(38)) * 1e-4;
  if (number == 1006)
    station.antennaHeight = static_cast<double>(bits.take(16)) * 1e-4;
  return station;
}

std::optional<Descriptors> decodeDescriptors(std::string_view payload) {
  int number = messageNumber(payload);
  if (number != 1007 && number != 1008 && number != 1033)
    return {};
  Bits bits(payload);
  // Skips the message number and the 12-bit station ID.
  bits.skip(24);
  Descriptors descriptors;
  auto antenna = bits.text();
  // Eight more bits must follow the antenna text, for the set-up ID, or the message is rejected.
  if (!antenna || bits.position() + 8 > bits.size())
    return {};
  descriptors.antenna = *antenna;
  bits.skip(8); // set-up ID
  if (number == 1007)
    return descriptors;
  auto antennaSerial = bits.text();
  if (!antennaSerial)
    return {};
  descriptors.antennaSerial = *antennaSerial;
  if (number == 1008)
    return descriptors;
  auto receiver = bits.text();
  // Each text is read only if the one before it was found, so any missing field rejects the whole
  // 1033.
  auto firmware = receiver ? bits.text() : std::nullopt;
  auto receiverSerial = firmware ? bits.text() : std::nullopt;
  if (!receiverSerial)
    return {};
  descriptors.receiver = *receiver;
  descriptors.firmware = *firmware;
  descriptors.receiverSerial = *receiverSerial;
  return descriptors;
}

std::optional<std::bitset<64>> msmSatellites(std::string_view payload) {
  // Number, station, epoch, multiple-message flag, IODS, reserved, clock steering, external clock,
  // smoothing and its interval come before the mask.
  constexpr int kMaskAt = 12 + 12 + 30 + 1 + 3 + 7 + 2 + 2 + 1 + 3;
  // The mask starts at bit 73, so the payload needs at least 137 bits, that is 18 bytes.
  if (payload.size() * 8 < kMaskAt + 64)
    return {};
  Bits bits(payload);
  bits.skip(kMaskAt);
  std::uint64_t mask = bits.take(64);
  std::bitset<64> satellites;
  for (int i = 0; i < 64; ++i)
    satellites[static_cast<std::size_t>(i)] = (mask >> (63 - i)) & 1u;
  return satellites;
}

std::string_view otherKindName(OtherKind kind) {
  static constexpr std::array<std::string_view, kOtherKinds> names = {"NMEA text", "RTCM 2",     "a source table",
                                                                      "HTML",      "other text", "unknown binary"};
  return names[static_cast<std::size_t>(kind)];
}

std::optional<double> MessageStats::interval() const {
  // Prefers the MSM epoch span, in milliseconds, over the arrival times. For example, 11 epochs
  // over 10000 ms give 1.0 s.
  if (epochs >= 2 && epochSpan > 0)
    return static_cast<double>(epochSpan) / 1000.0 / static_cast<double>(epochs - 1);
  if (count < 2 || last <= first)
    return {};
  // Otherwise uses arrival seconds: 5 messages from 0.2 s to 4.2 s give 1.0 s. Gives nothing when
  // there are fewer than two messages or no time has passed.
  return (last - first) / static_cast<double>(count - 1);
}

std::optional<std::uint32_t> msmEpoch(std::string_view payload) {
  auto kind = msmKind(messageNumber(payload));
  // Seven bytes cover the 24 bits skipped and the 30-bit epoch.
  if (!kind || payload.size() < 7)
    return {};
  Bits bits(payload);
  bits.skip(24);
  if (kind->constellation == Constellation::Glonass) {
    // GLONASS keeps a 3-bit day and a 27-bit time of day; the other systems keep a 30-bit time of
    // week. Both are in milliseconds.
    bits.skip(3); // day of the week
    return static_cast<std::uint32_t>(bits.take(27));
  }
  return static_cast<std::uint32_t>(bits.take(30));
}

std::uint64_t StreamFindings::other() const {
  std::uint64_t sum = 0;
  for (std::uint64_t bytes : otherBytes)
    sum += bytes;
  return sum;
}

void StreamScanner::feed(std::string_view bytes, double seconds) {
  findings_.bytes += bytes.size();
  std::string_view buffer = bytes;
  // When a frame was cut at the end of the last piece, the new bytes are appended to it, so the
  // frame can be checked whole.
  bool held = !pending_.empty();
  if (held) {
    pending_.append(bytes);
    buffer = pending_;
  }
  std::size_t i = 0;
  std::size_t const n = buffer.size();
  // The stream offset of buffer[0], used to compare positions with badUntil_ across calls.
  std::uint64_t const base = findings_.bytes - n;
  while (i < n) {
    void const *found = std::memchr(buffer.data() + i, kPreamble, n - i);
    std::size_t at = found ? static_cast<std::size_t>(static_cast<char const *>(found) - buffer.data()) : n;
    // Bytes before the next preamble cannot start a frame and go straight to the junk run.
    junk(buffer.substr(i, at - i));
    i = at;
    // A header or frame not yet complete stays in pending_ from its preamble onward. Every byte
    // before it has already gone to junk.
    if (i == n || n - i < kHeader)
      break;
    unsigned char flags = static_cast<unsigned char>(buffer[i + 1]);
    // The six reserved bits must be zero. Otherwise this 0xD3 is taken for an ordinary byte.
    if ((flags & 0xfc) != 0) {
      junk(buffer.substr(i, 1));
      ++i;
      continue;
    }
    // A 10-bit length of up to 1023 gives frames of at most 1029 bytes.
    std::size_t length = (static_cast<std::size_t>(flags & 0x03) << 8) | static_cast<unsigned char>(buffer[i + 2]);
    std::size_t total = kHeader + length + kCrc;
    if (n - i < total)
      break;
    std::string_view candidate = buffer.substr(i, total);
    if (crc24q(candidate) == 0) {
      frame(candidate, seconds);
      i += total;
    } else {
      // A preamble inside a frame already found bad is no frame of its own.
      if (base + i >= badUntil_) {
        ++findings_.badFrames;
        badUntil_ = base + i + total;
      }
      junk(buffer.substr(i, 1));
      ++i;
    }
  }
  // Keeps the unread tail: it is cut from the front of pending_ when pending_ held the buffer, and
  // copied in otherwise.
  if (held)
    pending_.erase(0, i);
  else
    pending_.assign(buffer.substr(i));
}

void StreamScanner::finish() {
  if (!pending_.empty()) {
    // A frame still waiting at the end counts as cut, and its bytes are sorted as other data.
    ++findings_.cutFrames;
    junk(pending_);
    pending_.clear();
  }
  flushJunk();
}

void StreamScanner::frame(std::string_view frame, double seconds) {
  // The run before this frame is classified first, so runs never span a frame.
  flushJunk();
  findings_.frameBytes += frame.size();
  std::string_view payload = frame.substr(kHeader, frame.size() - kHeader - kCrc);
  int number = messageNumber(payload);
  // A payload under two bytes has no number; its bytes still count as frame bytes, but it gets no
  // message stats.
  if (number < 0)
    return;
  MessageStats &stats = findings_.messages[number];
  if (stats.count == 0)
    stats.first = seconds;
  stats.last = seconds;
  ++stats.count;
  stats.bytes += frame.size();
  if (auto station = decodeStation(payload)) {
    // A 1005 after a 1006 keeps the antenna height the station gave before.
    if (!station->antennaHeight && findings_.station && findings_.station->id == station->id)
      station->antennaHeight = findings_.station->antennaHeight;
    findings_.station = station;
  } else if (auto descriptors = decodeDescriptors(payload)) {
    // A 1007 or 1008 after earlier descriptors changes only the antenna fields, keeping the
    // receiver fields an earlier 1033 gave. A 1033, or the first descriptors seen, replaces them
    // all.
    if (findings_.descriptors && number != 1033) {
      findings_.descriptors->antenna = descriptors->antenna;
      if (number == 1008)
        findings_.descriptors->antennaSerial = descriptors->antennaSerial;
    } else {
      findings_.descriptors = descriptors;
    }
  } else if (auto msm = msmKind(number)) {
    if (auto epoch = msmEpoch(payload)) {
      // A repeated epoch, from several MSM messages of one epoch, adds nothing.
      if (!stats.lastEpoch) {
        stats.firstEpoch = epoch;
        stats.epochs = 1;
      } else if (*epoch != *stats.lastEpoch) {
        // Time goes forward: a smaller value is the week's (or day's) rollover.
        constexpr std::uint64_t kWeek = 7ull * 24 * 3600 * 1000, kDay = 24ull * 3600 * 1000;
        std::uint64_t period = msm->constellation == Constellation::Glonass ? kDay : kWeek;
        // For GLONASS, a last epoch of 86399000 ms followed by 1000 ms adds (1000 + 86400000 -
        // 86399000) % 86400000 = 2000 ms.
        stats.epochSpan += (*epoch + period - *stats.lastEpoch) % period;
        ++stats.epochs;
      }
      stats.lastEpoch = epoch;
    }
    auto index = static_cast<std::size_t>(msm->constellation);
    findings_.msmLevels[index][static_cast<std::size_t>(msm->level)] = true;
    if (auto satellites = msmSatellites(payload))
      findings_.satellites[index] |= *satellites;
  }
}

void StreamScanner::junk(std::string_view bytes) {
  while (!bytes.empty()) {
    // Fills the run up to kRun bytes and classifies it once full, so a run splits at the same
    // offsets however the stream was cut into pieces.
    std::size_t take = std::min(bytes.size(), kRun - junk_.size());
    junk_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (junk_.size() == kRun)
      flushJunk();
  }
}

void StreamScanner::flushJunk() {
  if (junk_.empty())
    return;
  std::string_view run = junk_;
  auto add = [this](OtherKind kind, std::uint64_t bytes) {
    findings_.otherBytes[static_cast<std::size_t>(kind)] += bytes;
  };
  std::string lower(run);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  // HTML tags are matched in any letter case, and source-table words only in upper case, on the
  // whole run.
  if (contains(lower, "<html") || contains(lower, "<!doctype") || contains(lower, "<body") ||
      contains(lower, "<head")) {
    add(OtherKind::Html, run.size());
  } else if (contains(run, "SOURCETABLE") || contains(run, "STR;") || contains(run, "CAS;")) {
    add(OtherKind::SourceTable, run.size());
  } else {
    std::uint64_t nmea = 0, rest = 0, printable = 0, sixOfEight = 0;
    for (std::size_t i = 0; i < run.size();) {
      // NMEA sentences are counted whole, and every other byte is tallied for the ratios below.
      if (std::size_t length = nmeaLength(run.substr(i))) {
        nmea += length;
        i += length;
        continue;
      }
      unsigned char c = static_cast<unsigned char>(run[i++]);
      ++rest;
      printable += isPrintable(c);
      // RTCM 2 sends its 30-bit words six bits to a byte, with the two high bits 01.
      sixOfEight += (c & 0xc0) == 0x40;
    }
    add(OtherKind::Nmea, nmea);
    if (rest > 0) {
      // RTCM 2 needs at least 30 bytes with 98 percent in the 01 pattern: 98 of 100 gives 4900 >=
      // 4900. Text needs 90 percent printable, and anything else counts as binary.
      if (rest >= 30 && sixOfEight * 50 >= rest * 49)
        add(OtherKind::Rtcm2, rest);
      else if (printable * 10 >= rest * 9)
        add(OtherKind::Text, rest);
      else
        add(OtherKind::Binary, rest);
    }
  }
  junk_.clear();
}

} // namespace caster
