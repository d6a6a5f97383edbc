// The RTCM 3 scanner finds the same frames, messages, station and other bytes whether the stream
// arrives whole or cut anywhere, and accounts for every byte as part of a frame or as another kind.
#include "core/caster/rtcm3.h"

#include <cstdint>
#include <cstdlib>

namespace {

caster::StreamFindings scan(std::string_view bytes, std::size_t step) {
  caster::StreamScanner scanner;
  for (std::size_t at = 0; at < bytes.size(); at += step)
    scanner.feed(bytes.substr(at, step), 0);
  scanner.finish();
  return scanner.findings();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size == 0)
    return 0;
  // The first byte chooses where the input is cut.
  std::size_t step = 1 + data[0] % 31;
  std::string_view bytes(reinterpret_cast<char const *>(data) + 1, size - 1);
  caster::StreamFindings whole = scan(bytes, bytes.size() + 1);
  if (!(scan(bytes, step) == whole) || whole.bytes != bytes.size() || whole.frameBytes + whole.other() != whole.bytes)
    std::abort();
  return 0;
}
