#include "core/caster/source_table.h"

#include "platform/interpreter_words.h"

#include <charconv>
#include <cmath>

namespace caster {

namespace {

std::string_view unquoted(std::string_view field) {
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
    return field.substr(1, field.size() - 2);
  return field;
}

// Where each field of `line` starts and ends, the separators not included. A quote opens a quoted
// field only at the field's start, so a quote within text (5" dish) is text.
std::vector<std::string_view> fieldViews(std::string_view line) {
  std::vector<std::string_view> fields;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"' && (quoted || i == start)) {
      quoted = !quoted;
    } else if (line[i] == ';' && !quoted) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(line.substr(start));
  return fields;
}

// from_chars ignores the locale, which is the point: "50.09" is read the same under de_DE.
std::optional<double> number(std::string_view field, double low, double high) {
  field = platform::trimmed(unquoted(field));
  if (!field.empty() && field.front() == '+')
    field.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
  if (field.empty() || error != std::errc() || end != field.data() + field.size() || !std::isfinite(value) ||
      value < low || value > high)
    return std::nullopt;
  return value;
}

std::optional<int> integer(std::string_view field) {
  field = platform::trimmed(unquoted(field));
  if (!field.empty() && field.front() == '+')
    field.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || end != field.data() + field.size())
    return std::nullopt;
  return value;
}

std::optional<double> latitude(std::string_view field) { return number(field, -90, 90); }

// Some casters give longitudes as 0..360 degrees east.
std::optional<double> longitude(std::string_view field) {
  std::optional<double> value = number(field, -180, 360);
  if (value && *value > 180)
    *value -= 360;
  return value;
}

// Field `index` of the record (the record type being field 0), empty when the record stops early.
struct Fields {
  std::string_view line;
  std::vector<std::string_view> views;

  std::string_view raw(std::size_t index) const { return index < views.size() ? views[index] : std::string_view(); }
  std::string text(std::size_t index) const { return std::string(unquoted(raw(index))); }
  // Field `index` and everything after it, as the line has it.
  std::string rest(std::size_t index) const {
    if (index >= views.size())
      return {};
    if (index + 1 == views.size())
      return text(index);
    return std::string(line.substr(static_cast<std::size_t>(views[index].data() - line.data())));
  }
};

StreamRecord streamRecord(Fields const &f) {
  StreamRecord r;
  r.mountpoint = f.text(1);
  r.identifier = f.text(2);
  r.format = f.text(3);
  r.formatDetails = f.text(4);
  r.carrier = integer(f.raw(5));
  r.navSystem = f.text(6);
  r.network = f.text(7);
  r.country = f.text(8);
  r.latitude = latitude(f.raw(9));
  r.longitude = longitude(f.raw(10));
  r.nmea = integer(f.raw(11));
  r.solution = integer(f.raw(12));
  r.generator = f.text(13);
  r.compression = f.text(14);
  r.authentication = f.text(15);
  r.fee = f.text(16);
  r.bitrate = integer(f.raw(17));
  r.misc = f.rest(18);
  return r;
}

CasterRecord casterRecord(Fields const &f) {
  CasterRecord r;
  r.host = f.text(1);
  r.port = integer(f.raw(2));
  r.identifier = f.text(3);
  r.operatorName = f.text(4);
  r.nmea = integer(f.raw(5));
  r.country = f.text(6);
  r.latitude = latitude(f.raw(7));
  r.longitude = longitude(f.raw(8));
  // Older casters end the record after the position with the misc field: ten fields, no fallback.
  if (f.views.size() == 10) {
    r.misc = f.rest(9);
    return r;
  }
  r.fallbackHost = f.text(9);
  r.fallbackPort = integer(f.raw(10));
  r.misc = f.rest(11);
  return r;
}

NetworkRecord networkRecord(Fields const &f) {
  NetworkRecord r;
  r.identifier = f.text(1);
  r.operatorName = f.text(2);
  r.authentication = f.text(3);
  r.fee = f.text(4);
  r.webNetwork = f.text(5);
  r.webStream = f.text(6);
  r.webRegistration = f.text(7);
  r.misc = f.rest(8);
  return r;
}

} // namespace

SourceTable parseSourceTable(std::string_view text) {
  SourceTable table;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line == "ENDSOURCETABLE")
      break;
    Fields fields{line, fieldViews(line)};
    std::string_view type = fields.raw(0);
    if (type == "STR")
      table.streams.push_back(streamRecord(fields));
    else if (type == "CAS")
      table.casters.push_back(casterRecord(fields));
    else if (type == "NET")
      table.networks.push_back(networkRecord(fields));
  }
  return table;
}

} // namespace caster
