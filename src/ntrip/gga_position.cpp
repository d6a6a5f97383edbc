/*
 * Parses the latitude and longitude of a GGA sentence into signed decimal degrees and writes them
 * back as a six-decimal pair. The sentence is cut at its checksum and split into its first six
 * comma fields. Each coordinate is read as one fixed-point number whose hundreds are degrees and
 * whose remainder is minutes.
 */
#include "gga_position.h"

#include <array>
#include <charconv>
#include <cmath>

namespace ntrip {

namespace {

// "ddmm.mmmm" (or "dddmm.mmmm") to degrees; the minutes are the two digits before the point.
std::optional<double> degrees(std::string_view field, char hemisphere, char positive, char negative, double limit) {
  // Requiring a leading digit turns away a minus sign, which from_chars would accept.
  if (field.empty() || field.front() < '0' || field.front() > '9' || (hemisphere != positive && hemisphere != negative))
    return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != field.data() + field.size())
    return std::nullopt;
  // For example, 4807.038 gives whole 48 and minutes 7.038, so the result is 48.1173.
  double whole = std::floor(value / 100);
  double minutes = value - whole * 100;
  double result = whole + minutes / 60;
  if (minutes >= 60 || result > limit)
    return std::nullopt;
  return hemisphere == positive ? result : -result;
}

// A hemisphere field that is not exactly one character gives a zero byte, which matches no
// hemisphere.
char single(std::string_view field) { return field.size() == 1 ? field.front() : '\0'; }

} // namespace

std::optional<GgaPosition> ggaPosition(std::string_view sentence) {
  while (!sentence.empty() && sentence.front() == ' ')
    sentence.remove_prefix(1);
  if (!sentence.starts_with("$GPGGA,") && !sentence.starts_with("$GNGGA,"))
    return std::nullopt;
  sentence = sentence.substr(0, sentence.find('*'));
  // $xxGGA, time, latitude, N|S, longitude, E|W
  std::array<std::string_view, 6> fields;
  // Only the first six fields are taken: fewer commas refuse the sentence, and fields after the
  // sixth are ignored.
  for (std::string_view &field : fields) {
    std::size_t comma = sentence.find(',');
    field = sentence.substr(0, comma);
    if (comma == std::string_view::npos) {
      if (&field != &fields.back())
        return std::nullopt;
      break;
    }
    sentence.remove_prefix(comma + 1);
  }
  std::optional<double> latitude = degrees(fields[2], single(fields[3]), 'N', 'S', 90);
  std::optional<double> longitude = degrees(fields[4], single(fields[5]), 'E', 'W', 180);
  if (!latitude || !longitude)
    return std::nullopt;
  return GgaPosition{*latitude, *longitude};
}

std::string positionArgument(GgaPosition position) {
  std::array<char, 64> text{};
  char *end = std::to_chars(text.data(), text.data() + text.size(), position.latitude, std::chars_format::fixed, 6).ptr;
  *end++ = ',';
  end = std::to_chars(end, text.data() + text.size(), position.longitude, std::chars_format::fixed, 6).ptr;
  return std::string(text.data(), end);
}

} // namespace ntrip
