/*
 * Parses NMEA 0183 text into a running fix state and writes a fix back out as GGA. feed() collects
 * the printable bytes after each '$' and passes every line that ends in CR or LF to handle().
 * handle() checks the optional checksum, splits the fields into fields_ and dispatches by sentence
 * type to one parser per type. Each parser checks its fields before writing anything, so a
 * sentence that fails a check changes no state. GSA and GSV record satellites in used_ and views_
 * and mark them stale, and state() rebuilds the merged satellite list only when asked.
 */
#include "nmea.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gnss {

namespace {

// constellationName indexes this array by the Constellation enum's value, so the order must follow
// that enum.
constexpr std::array<std::string_view, 8> kConstellationNames{"GPS",  "GLONASS", "Galileo", "BeiDou",
                                                              "QZSS", "NavIC",   "SBAS",    "Other"};

// The talkers of satellite systems; "GN" is any mix of them.
std::optional<Constellation> talkerSystem(std::string_view talker) {
  if (talker == "GP")
    return Constellation::Gps;
  if (talker == "GL")
    return Constellation::Glonass;
  if (talker == "GA")
    return Constellation::Galileo;
  if (talker == "GB" || talker == "BD")
    return Constellation::BeiDou;
  if (talker == "GQ" || talker == "QZ")
    return Constellation::Qzss;
  if (talker == "GI")
    return Constellation::NavIC;
  if (talker == "GN")
    return Constellation::Other;
  return std::nullopt;
}

// Where a system prints satellites of others in its own numbers (GPS talkers and mixed sentences
// before NMEA 4.10): SBAS 33-64, GLONASS 65-96, QZSS 193-202.
Constellation satelliteSystem(Constellation stated, int prn) {
  // Only GPS and mixed talkers are remapped by number; a number outside every range keeps the
  // stated system, so a GN satellite numbered 150 stays Other.
  if (stated != Constellation::Gps && stated != Constellation::Other)
    return stated;
  if (prn >= 1 && prn <= 32)
    return Constellation::Gps;
  if (prn >= 33 && prn <= 64)
    return Constellation::Sbas;
  if (prn >= 65 && prn <= 96)
    return Constellation::Glonass;
  if (prn >= 193 && prn <= 202)
    return Constellation::Qzss;
  return stated;
}

// NMEA 4.10's system ID in GSA.
std::optional<Constellation> systemId(int id) {
  // Any other ID yields nothing; gsa turns that into Other.
  switch (id) {
  case 1:
    return Constellation::Gps;
  case 2:
    return Constellation::Glonass;
  case 3:
    return Constellation::Galileo;
  case 4:
    return Constellation::BeiDou;
  case 5:
    return Constellation::Qzss;
  case 6:
    return Constellation::NavIC;
  default:
    return std::nullopt;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (isDigit(c))
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// A field that must be a number or empty: false when it is something else.
bool number(std::string_view field, std::optional<double> &out) {
  out.reset();
  if (field.empty())
    return true;
  // from_chars would take "inf" and "nan"; receivers print digits.
  char first = field.front() == '-' ? (field.size() > 1 ? field[1] : '\0') : field.front();
  // Checks the first character after an optional '-': "-12.5" passes on '1', a lone "-" is tested
  // as '\0' and refused, and "+5" is refused.
  if (!isDigit(first) && first != '.')
    return false;
  double value = 0;
  // chars_format::fixed stops at an exponent, and the whole field must be consumed, so both "1e3"
  // and "12.5x" fail.
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != field.data() + field.size())
    return false;
  out = value;
  return true;
}

bool integer(std::string_view field, std::optional<int> &out, int low, int high) {
  out.reset();
  if (field.empty())
    return true;
  int value = 0;
  // No sign but '-' is taken, so a negative low bound such as the elevation's -90 works, while
  // "+5" or " 5" fail.
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || value < low || value > high)
    return false;
  out = value;
  return true;
}

// "hhmmss" or "hhmmss.ss".
bool timeOfDay(std::string_view field, std::optional<UtcTime> &out) {
  out.reset();
  if (field.empty())
    return true;
  // The first six characters must be digits; seconds are then parsed from the fifth on, so
  // "123456.78" gives 12 h, 34 min, 56.78 s.
  if (field.size() < 6 || !std::all_of(field.begin(), field.begin() + 6, isDigit))
    return false;
  std::optional<double> second;
  if (!number(field.substr(4), second) || !second)
    return false;
  UtcTime time;
  time.hour = (field[0] - '0') * 10 + (field[1] - '0');
  time.minute = (field[2] - '0') * 10 + (field[3] - '0');
  time.second = *second;
  // Seconds below 61 pass, so 60.5 is accepted and 61 is refused.
  if (time.hour > 23 || time.minute > 59 || time.second >= 61)
    return false;
  out = time;
  return true;
}

// "ddmm.mmmm" (latitude) or "dddmm.mmmm" with its hemisphere, to degrees; any number of decimals.
bool coordinate(std::string_view field, std::string_view hemisphere, char positive, char negative, double limit,
                std::optional<double> &out) {
  out.reset();
  // An empty field with an empty hemisphere is a missing coordinate, not an error; either one
  // without the other fails.
  if (field.empty() && hemisphere.empty())
    return true;
  if (hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative))
    return false;
  std::size_t point = field.find('.');
  std::size_t whole = point == std::string_view::npos ? field.size() : point;
  // At least three digits must come before the point: the last two are minutes and those before
  // them are degrees.
  if (whole < 3 || !std::all_of(field.begin(), field.begin() + whole, isDigit))
    return false;
  std::optional<double> minutes;
  // Example: "4807.038" with 'N' gives minutes "07.038" = 7.038 and degrees 48, so the value is 48
  // + 7.038 / 60 ≈ 48.1173.
  if (!number(field.substr(whole - 2), minutes) || !minutes || *minutes >= 60)
    return false;
  int degrees = 0;
  // The degree digits were all checked above, so this result is not checked.
  std::from_chars(field.data(), field.data() + whole - 2, degrees);
  double value = degrees + *minutes / 60;
  // Checked after the conversion, so latitude 9000.5 (90° 0.5') is refused while exactly 90
  // passes.
  if (value > limit)
    return false;
  out = hemisphere[0] == positive ? value : -value;
  return true;
}

bool singleLetter(std::string_view field, std::optional<char> &out) {
  out.reset();
  if (field.empty())
    return true;
  // Only one uppercase letter passes; "a" or "AV" fail.
  if (field.size() != 1 || field[0] < 'A' || field[0] > 'Z')
    return false;
  out = field[0];
  return true;
}

// Callers pass at least two characters already checked to be digits.
int twoDigits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

} // namespace

std::string_view constellationName(Constellation system) { return kConstellationNames[std::size_t(system)]; }

std::string_view fixWords(FixQuality quality) {
  switch (quality) {
  case FixQuality::Invalid:
    return "No fix";
  case FixQuality::Gps:
    return "GPS";
  case FixQuality::Dgps:
    return "DGPS";
  case FixQuality::Pps:
    return "PPS";
  case FixQuality::RtkFixed:
    return "RTK fixed";
  case FixQuality::RtkFloat:
    return "RTK float";
  case FixQuality::DeadReckoning:
    return "Dead reckoning";
  case FixQuality::Manual:
    return "Manual";
  case FixQuality::Simulation:
    return "Simulation";
  }
  // Reached only for a value that matches none of the cases above.
  return "No fix";
}

int FixState::inView(Constellation system) const {
  return int(
      std::count_if(satellites.begin(), satellites.end(), [system](Satellite const &s) { return s.system == system; }));
}

// The XOR of every byte given; callers pass only the text between '$' and '*'.
std::uint8_t nmeaChecksum(std::string_view body) {
  std::uint8_t sum = 0;
  for (char c : body)
    sum ^= std::uint8_t(c);
  return sum;
}

void NmeaDecoder::feed(std::string_view bytes) {
  char const *p = bytes.data();
  char const *end = p + bytes.size();
  while (p < end) {
    // Outside a sentence, everything up to the next '$' is skipped in one memchr call.
    if (!collecting_) {
      auto const *dollar = static_cast<char const *>(std::memchr(p, '$', std::size_t(end - p)));
      if (!dollar)
        return;
      collecting_ = true;
      length_ = 0;
      p = dollar + 1;
      continue;
    }
    char const *q = p;
    // A run ends at any control byte, any byte above '~' or a '$'; the byte that ends it decides
    // below what becomes of the sentence.
    while (q < end) {
      auto c = static_cast<unsigned char>(*q);
      if (c < 0x20 || c > 0x7e || c == '$')
        break;
      ++q;
    }
    std::size_t taken = std::size_t(q - p);
    // line_ holds at most kLineMax - 1 characters; a longer sentence is counted malformed and the
    // rest of it is skipped up to the next '$'.
    if (length_ + taken > kLineMax - 1) {
      ++counts_.malformed;
      collecting_ = false;
      p = q;
      continue;
    }
    std::memcpy(line_.data() + length_, p, taken);
    length_ += taken;
    p = q;
    // A chunk that ends mid-sentence keeps line_ and collecting_, so the next feed() call carries
    // on where this one stopped.
    if (p == end)
      return;
    char c = *p;
    if (c == '$') {
      // A sentence cut short by the next one.
      if (length_ > 0)
        ++counts_.malformed;
      length_ = 0;
      ++p;
      continue;
    }
    // Only CR or LF hand the line on; any other control or non-ASCII byte drops it. In "...\r\n"
    // the line is handled at the CR, and the LF is skipped while looking for the next '$'.
    collecting_ = false;
    ++p;
    if (c == '\r' || c == '\n')
      handle(std::string_view(line_.data(), length_));
    else
      ++counts_.malformed;
  }
}

void NmeaDecoder::feedSentence(std::string_view line) {
  // The line must start with '$', and kLineMax counts that '$' here, which matches feed()'s limit
  // of kLineMax - 1 for the text after it.
  if (line.starts_with('$') && line.size() <= kLineMax)
    handle(line.substr(1));
  else
    ++counts_.malformed;
}

// Clears the partial line, the state and all satellite bookkeeping; counts_ are kept.
void NmeaDecoder::reset() {
  collecting_ = false;
  length_ = 0;
  state_ = FixState();
  satellitesStale_ = false;
  pending_.clear();
  views_.clear();
  for (auto &used : used_)
    used.clear();
}

void NmeaDecoder::handle(std::string_view body) {
  // rfind takes the last '*', so a '*' inside an earlier field does not cut the sentence short.
  std::size_t star = body.rfind('*');
  if (star != std::string_view::npos) {
    std::string_view sum = body.substr(star + 1);
    int high = sum.size() == 2 ? hexValue(sum[0]) : -1;
    int low = sum.size() == 2 ? hexValue(sum[1]) : -1;
    body = body.substr(0, star);
    // Exactly two hex digits of either case are needed: "*4f" and "*4F" both pass when the XOR is
    // 0x4F, while "*4" fails.
    if (high < 0 || low < 0 || nmeaChecksum(body) != std::uint8_t(high * 16 + low)) {
      ++counts_.checksumFailures;
      return;
    }
  }
  // Without a checksum the sentence is taken, as gpsd does: some receivers leave it out.
  if (body.size() < 6 || body[5] != ',' || body[0] == 'P') {
    ++counts_.ignored;
    return;
  }
  // Past the checks above the body begins with two talker letters, three type letters and a comma;
  // bodies starting with 'P' were counted as ignored.
  std::string_view talker = body.substr(0, 2);
  std::string_view type = body.substr(2, 3);
  // Unknown talkers stop here, which lets gsa and gsv dereference talkerSystem(talker) without a
  // check.
  if (!talkerSystem(talker)) {
    ++counts_.ignored;
    return;
  }
  fields_.clear();
  std::string_view rest = body.substr(6);
  // Splits on every comma and keeps empty fields: "a,,b" gives three fields, and a trailing comma
  // gives an empty last one.
  for (;;) {
    std::size_t comma = rest.find(',');
    fields_.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos)
      break;
    rest.remove_prefix(comma + 1);
  }
  bool known = true, good = false;
  if (type == "GGA")
    good = gga(talker, fields_);
  else if (type == "RMC")
    good = rmc(fields_);
  else if (type == "GSA")
    good = gsa(talker, fields_);
  else if (type == "GSV")
    good = gsv(talker, fields_);
  else if (type == "GST")
    good = gst(fields_);
  else if (type == "VTG")
    good = vtg(fields_);
  else if (type == "ZDA")
    good = zda(fields_);
  else
    known = false;
  // Every body passed to handle() adds one to exactly one count: checksum failures, ignored, used
  // or malformed.
  if (!known)
    ++counts_.ignored;
  else if (good)
    ++counts_.used;
  else
    ++counts_.malformed;
}

// time, latitude, N|S, longitude, E|W, quality, satellites, HDOP, altitude, M, separation, M,
// age of corrections, station ID.
bool NmeaDecoder::gga(std::string_view talker, std::vector<std::string_view> const &f) {
  // Twelve fields reach the separation's unit; the age and station fields are read only when
  // present.
  if (f.size() < 12)
    return false;
  std::optional<UtcTime> time;
  std::optional<double> latitude, longitude, hdop, altitude, separation, age;
  std::optional<int> quality, satellites, station;
  if (!timeOfDay(f[0], time) || !coordinate(f[1], f[2], 'N', 'S', 90, latitude) ||
      !coordinate(f[3], f[4], 'E', 'W', 180, longitude) || !integer(f[5], quality, 0, 8) ||
      !integer(f[6], satellites, 0, 999) || !number(f[7], hdop) || !number(f[8], altitude) ||
      !number(f[10], separation))
    return false;
  if (f.size() > 12 && !number(f[12], age))
    return false;
  if (f.size() > 13 && !integer(f[13], station, 0, 9999))
    return false;
  state_.talker = std::string(talker);
  state_.quality = quality ? std::optional(FixQuality(*quality)) : std::nullopt;
  state_.satellitesUsed = satellites;
  state_.latitude = latitude;
  state_.longitude = longitude;
  state_.altitude = altitude;
  state_.geoidSeparation = separation;
  // HDOP is kept from the last sentence that had one, GGA or GSA, while the other fields follow
  // this sentence even when they are empty.
  if (hdop)
    state_.hdop = hdop;
  state_.correctionAge = age;
  state_.station = station;
  if (time) {
    UtcTime stamped = *time;
    // GGA carries no date, so the date of the time last set is carried over.
    if (state_.time) {
      stamped.year = state_.time->year;
      stamped.month = state_.time->month;
      stamped.day = state_.time->day;
    }
    state_.time = stamped;
  }
  // A fix needs a non-zero quality and all of latitude, longitude and altitude; a missing
  // separation is taken as 0.
  if (quality && *quality != 0 && latitude && longitude && altitude) {
    Fix fix;
    fix.talker = state_.talker;
    fix.quality = FixQuality(*quality);
    fix.latitude = *latitude;
    fix.longitude = *longitude;
    fix.altitude = *altitude;
    fix.geoidSeparation = separation.value_or(0);
    fix.satellites = satellites;
    fix.hdop = hdop;
    fix.correctionAge = age;
    fix.station = station;
    fix.time = time ? state_.time : std::nullopt;
    state_.lastFix = fix;
    if (onFix)
      onFix(*state_.lastFix);
  }
  return true;
}

// time, status, latitude, N|S, longitude, E|W, speed (knots), course, date, variation, E|W, and
// from 2.3 the mode indicator, from 4.10 the navigational status.
bool NmeaDecoder::rmc(std::vector<std::string_view> const &f) {
  if (f.size() < 9)
    return false;
  std::optional<UtcTime> time;
  std::optional<double> latitude, longitude, knots, course;
  std::optional<char> status, mode;
  if (!timeOfDay(f[0], time) || !singleLetter(f[1], status) || !coordinate(f[2], f[3], 'N', 'S', 90, latitude) ||
      !coordinate(f[4], f[5], 'E', 'W', 180, longitude) || !number(f[6], knots) || !number(f[7], course))
    return false;
  std::string_view date = f[8];
  // An empty date is allowed; otherwise it must be exactly six digits, read below as ddmmyy.
  if (!date.empty() && (date.size() != 6 || !std::all_of(date.begin(), date.end(), isDigit)))
    return false;
  if (f.size() > 11 && !singleLetter(f[11], mode))
    return false;
  state_.rmcStatus = status;
  state_.rmcMode = mode;
  // Knots to km/h by 1.852, so 10 knots gives 18.52 km/h.
  state_.speedKmh = knots ? std::optional(*knots * 1.852) : std::nullopt;
  state_.course = course;
  if (time) {
    UtcTime stamped = *time;
    if (!date.empty()) {
      int year = twoDigits(date.substr(4));
      stamped.day = twoDigits(date);
      stamped.month = twoDigits(date.substr(2));
      // Two-digit years below 80 become 20xx and the rest 19xx: "230394" gives 23 March 1994.
      stamped.year = year < 80 ? 2000 + year : 1900 + year;
    } else if (state_.time) {
      stamped.year = state_.time->year;
      stamped.month = state_.time->month;
      stamped.day = state_.time->day;
    }
    state_.time = stamped;
  }
  return true;
}

// mode (A|M), fix type (1-3), twelve satellite numbers, PDOP, HDOP, VDOP, and from 4.10 the system
// ID.
bool NmeaDecoder::gsa(std::string_view talker, std::vector<std::string_view> const &f) {
  // Twelve satellite fields fix the count: 17 fields, or 18 with the system ID.
  if (f.size() != 17 && f.size() != 18)
    return false;
  std::optional<int> mode, id;
  std::optional<double> pdop, hdop, vdop;
  // f[0], the mode letter, is not read.
  if (!integer(f[1], mode, 1, 3) || !number(f[14], pdop) || !number(f[15], hdop) || !number(f[16], vdop))
    return false;
  Constellation stated = *talkerSystem(talker);
  if (f.size() == 18) {
    if (!integer(f[17], id, 0, 15))
      return false;
    // An ID of 0 or outside 1-6 makes the sentence count as Other.
    if (id)
      stated = systemId(*id).value_or(Constellation::Other);
  }
  std::array<std::vector<int>, kConstellations> found;
  for (std::size_t i = 2; i < 14; ++i) {
    std::optional<int> prn;
    if (!integer(f[i], prn, 1, 999))
      return false;
    // Example: a GP sentence listing 5 and 70 files 5 under GPS and 70 under GLONASS.
    if (prn)
      found[std::size_t(satelliteSystem(stated, *prn))].push_back(*prn);
  }
  // A sentence that names its system (by talker or system ID) speaks for all of it, even with none
  // used; a mixed one ("GN" before NMEA 4.10) only for the systems it lists.
  for (std::size_t s = 0; s < kConstellations; ++s)
    if (!found[s].empty() || (stated != Constellation::Other && s == std::size_t(stated)))
      used_[s] = std::move(found[s]);
  state_.gsaMode = mode;
  state_.pdop = pdop;
  if (hdop)
    state_.hdop = hdop;
  state_.vdop = vdop;
  // The satellite list is rebuilt on the next state() call, not here.
  satellitesStale_ = true;
  return true;
}

// messages in the set, this message's number, satellites in view, then up to four groups of
// number, elevation, azimuth, C/N0; from 4.10 the signal ID.
bool NmeaDecoder::gsv(std::string_view talker, std::vector<std::string_view> const &f) {
  if (f.size() < 3)
    return false;
  std::optional<int> parts, part, total;
  if (!integer(f[0], parts, 1, 9) || !integer(f[1], part, 1, 9) || !integer(f[2], total, 0, 999) || !parts || !part ||
      *part > *parts)
    return false;
  // Fields left after whole groups: one means a hex signal ID, and any other count fails. For
  // example, 3 + 8 + 1 fields are two groups plus the signal ID.
  std::size_t groups = (f.size() - 3) / 4;
  std::size_t extra = (f.size() - 3) % 4;
  int signal = 0;
  if (extra == 1) {
    if (f.back().size() != 1 || hexValue(f.back()[0]) < 0)
      return false;
    signal = hexValue(f.back()[0]);
  } else if (extra != 0) {
    return false;
  }
  Constellation stated = *talkerSystem(talker);
  if (groups > 4)
    return false;
  // At most four groups pass the check above, so this array has room for all of them.
  std::array<Satellite, 4> found;
  std::size_t count = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    std::optional<int> prn, elevation, azimuth, cn0;
    std::size_t at = 3 + g * 4;
    if (!integer(f[at], prn, 1, 999) || !integer(f[at + 1], elevation, -90, 90) ||
        !integer(f[at + 2], azimuth, 0, 360) || !integer(f[at + 3], cn0, 0, 99))
      return false;
    // A group with an empty number is skipped, so count can be below groups.
    if (!prn)
      continue;
    found[count++] = {satelliteSystem(stated, *prn), *prn, elevation, azimuth, cn0, false};
  }
  // Sets of one talker and signal arrive in order; a set with a part missing is thrown away.
  auto set = std::find_if(pending_.begin(), pending_.end(),
                          [&](GsvSet const &s) { return s.system == stated && s.signal == signal; });
  // One pending set is kept per stated system and signal, so interleaved sets of different signals
  // do not disturb each other.
  if (set == pending_.end())
    set = pending_.insert(pending_.end(), GsvSet{stated, signal, 0, 0, {}});
  // Part 1 always starts the set over and drops whatever was collected before.
  if (*part == 1) {
    set->parts = *parts;
    set->next = 1;
    set->satellites.clear();
  }
  // A part out of order, or one with another total, marks the set broken (next 0) until the next
  // part 1; the sentence still counts as used.
  if (set->next != *part || set->parts != *parts) {
    set->next = 0;
    return true;
  }
  set->satellites.insert(set->satellites.end(), found.begin(), found.begin() + std::ptrdiff_t(count));
  ++set->next;
  // The last part replaces the view for its system and signal; views of other signals stay as they
  // were.
  if (*part == *parts) {
    auto view = std::find_if(views_.begin(), views_.end(),
                             [&](ViewSet const &v) { return v.system == stated && v.signal == signal; });
    if (view == views_.end())
      view = views_.insert(views_.end(), ViewSet{stated, signal, {}});
    // Swapped, so that both lists keep their room for the next set.
    view->satellites.swap(set->satellites);
    set->satellites.clear();
    set->next = 0;
    satellitesStale_ = true;
  }
  return true;
}

// time, RMS, error ellipse (major, minor, orientation), σ latitude, σ longitude, σ altitude.
bool NmeaDecoder::gst(std::vector<std::string_view> const &f) {
  if (f.size() < 8)
    return false;
  std::optional<UtcTime> time;
  std::array<std::optional<double>, 7> values;
  if (!timeOfDay(f[0], time))
    return false;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!number(f[i + 1], values[i]))
      return false;
  state_.sigmaNorth = values[4];
  state_.sigmaEast = values[5];
  state_.sigmaUp = values[6];
  return true;
}

// course true, T, course magnetic, M, speed, N, speed, K, and from 2.3 the mode indicator.
bool NmeaDecoder::vtg(std::vector<std::string_view> const &f) {
  if (f.size() < 8)
    return false;
  std::optional<double> course, magnetic, knots, kmh;
  if (!number(f[0], course) || !number(f[2], magnetic) || !number(f[4], knots) || !number(f[6], kmh))
    return false;
  state_.course = course;
  state_.speedKmh = kmh;
  return true;
}

// time, day, month, year, local zone hours and minutes.
bool NmeaDecoder::zda(std::vector<std::string_view> const &f) {
  if (f.size() < 4)
    return false;
  std::optional<UtcTime> time;
  std::optional<int> day, month, year;
  if (!timeOfDay(f[0], time) || !integer(f[1], day, 1, 31) || !integer(f[2], month, 1, 12) ||
      !integer(f[3], year, 1980, 2200))
    return false;
  if (time) {
    UtcTime stamped = *time;
    if (day && month && year) {
      stamped.day = *day;
      stamped.month = *month;
      stamped.year = *year;
    }
    state_.time = stamped;
  }
  return true;
}

// rebuildSatellites is const yet writes satellitesStale_ and state_, so those members must be
// mutable for this to compile.
FixState const &NmeaDecoder::state() const {
  if (satellitesStale_)
    rebuildSatellites();
  return state_;
}

void NmeaDecoder::rebuildSatellites() const {
  satellitesStale_ = false;
  std::vector<Satellite> all;
  for (ViewSet const &view : views_)
    all.insert(all.end(), view.satellites.begin(), view.satellites.end());
  // Stable, so that among the sets of one satellite the first keeps its place.
  std::stable_sort(all.begin(), all.end(), [](Satellite const &a, Satellite const &b) {
    // Ordered by system, then by number, so the copies of one satellite from its different signals
    // sit next to each other.
    return a.system != b.system ? a.system < b.system : a.prn < b.prn;
  });
  std::vector<Satellite> merged;
  for (Satellite const &s : all) {
    if (merged.empty() || merged.back().system != s.system || merged.back().prn != s.prn) {
      merged.push_back(s);
      continue;
    }
    // Each signal of a satellite has its own set; position is the same, strength the best.
    Satellite &same = merged.back();
    if (!same.elevation)
      same.elevation = s.elevation;
    if (!same.azimuth)
      same.azimuth = s.azimuth;
    if (s.cn0 && (!same.cn0 || *s.cn0 > *same.cn0))
      same.cn0 = s.cn0;
  }
  // usedCount counts the numbers GSA listed, whether or not any GSV view shows them.
  for (std::size_t i = 0; i < kConstellations; ++i)
    state_.usedCount[i] = int(used_[i].size());
  for (Satellite &s : merged) {
    auto const &used = used_[std::size_t(s.system)];
    // A satellite is used when the latest GSA for its system listed its number.
    s.used = std::find(used.begin(), used.end(), s.prn) != used.end();
  }
  state_.satellites = std::move(merged);
}

std::string buildGga(Fix const &fix) {
  auto angle = [](double degrees, int width) {
    // Rounded once, in millionths of a minute, so that 59.9999996 minutes carries into the degrees.
    long long micro = std::llround(std::fabs(degrees) * 60e6);
    std::array<char, 32> text{};
    // Example: 48.1173° is 2,887,038,000 millionths of a minute, giving 48 degrees, 07 minutes and
    // 038000, printed "4807.038000".
    std::snprintf(text.data(), text.size(), "%0*lld%02lld.%06lld", width, micro / 60000000, micro % 60000000 / 1000000,
                  micro % 1000000);
    return std::string(text.data());
  };
  // A talker that is not two characters long is written as GP.
  std::string body = fix.talker.size() == 2 ? fix.talker : std::string("GP");
  body += "GGA,";
  if (fix.time) {
    // Hundredths, cut rather than rounded so that 59.999 stays in its minute.
    long long hundredths = std::llround(fix.time->second * 1000) / 10;
    std::array<char, 64> text{};
    // Example: 12.345 s gives 12345 thousandths, then 1234 hundredths, printed "12.34".
    std::snprintf(text.data(), text.size(), "%02d%02d%02lld.%02lld", fix.time->hour, fix.time->minute, hundredths / 100,
                  hundredths % 100);
    body += text.data();
  }
  std::array<char, 96> rest{};
  // The satellite count is printed with at least two digits, 0 when unknown, and the quality as
  // its enum number.
  std::snprintf(rest.data(), rest.size(), ",%s,%c,%s,%c,%d,%02d,", angle(fix.latitude, 2).c_str(),
                fix.latitude < 0 ? 'S' : 'N', angle(fix.longitude, 3).c_str(), fix.longitude < 0 ? 'W' : 'E',
                int(fix.quality), fix.satellites.value_or(0));
  body += rest.data();
  // When HDOP is unknown its field is left empty, which keeps the later fields in place.
  if (fix.hdop) {
    std::snprintf(rest.data(), rest.size(), "%.2f", *fix.hdop);
    body += rest.data();
  }
  // The age and station fields are written empty.
  std::snprintf(rest.data(), rest.size(), ",%.3f,M,%.3f,M,,", fix.altitude, fix.geoidSeparation);
  body += rest.data();
  // The checksum covers the body without the '$', which is prepended only after it is computed.
  std::snprintf(rest.data(), rest.size(), "*%02X", nmeaChecksum(body));
  return '$' + body + rest.data();
}

} // namespace gnss
