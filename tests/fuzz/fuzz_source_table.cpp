// Any text parses as a source table without failing, and every position it gives is a real
// position: finite, latitudes within +-90 and longitudes within +-180 degrees.
#include "core/caster/source_table.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

void checkPosition(std::optional<double> latitude, std::optional<double> longitude) {
  if ((latitude && (!std::isfinite(*latitude) || std::abs(*latitude) > 90)) ||
      (longitude && (!std::isfinite(*longitude) || std::abs(*longitude) > 180)))
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  std::string_view text(reinterpret_cast<char const *>(data), size);
  caster::SourceTable table = caster::parseSourceTable(text);
  for (caster::StreamRecord const &s : table.streams)
    checkPosition(s.latitude, s.longitude);
  for (caster::CasterRecord const &c : table.casters)
    checkPosition(c.latitude, c.longitude);
  // Every record stands on a line of its own.
  std::size_t lines = 1;
  for (char c : text)
    lines += c == '\n';
  if (table.streams.size() + table.casters.size() + table.networks.size() > lines)
    std::abort();
  return 0;
}
