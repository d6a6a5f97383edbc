// NMEA in chunks of every size: the decoder must never crash, the state and the fixes must come out
// the same however the stream was cut, and a GGA built from any fix must read back as that fix's
// quality with a valid checksum.
#include "core/gnss/nmea.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size) {
  if (size == 0)
    return 0;
  std::string_view text(reinterpret_cast<char const *>(data) + 1, size - 1);
  std::size_t step = data[0] % 32 + 1;
  gnss::NmeaDecoder whole, pieces;
  std::vector<gnss::Fix> wholeFixes, pieceFixes;
  whole.onFix = [&](gnss::Fix const &fix) { wholeFixes.push_back(fix); };
  pieces.onFix = [&](gnss::Fix const &fix) { pieceFixes.push_back(fix); };
  whole.feed(text);
  for (std::size_t at = 0; at < text.size(); at += step)
    pieces.feed(text.substr(at, step));
  if (!(whole.state() == pieces.state()) || wholeFixes != pieceFixes)
    std::abort();
  if (whole.state().lastFix) {
    gnss::NmeaDecoder back;
    back.feed(gnss::buildGga(*whole.state().lastFix) + "\r\n");
    if (back.counts().used != 1 || !back.state().lastFix ||
        back.state().lastFix->quality != whole.state().lastFix->quality)
      std::abort();
  }
  return 0;
}
