// fastboot's output in chunks of every size: the reader must never crash, and each line's events
// must come out the same however the line was split.
#include "core/device/fastboot_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size) {
  if (size == 0)
    return 0;
  std::string_view text(reinterpret_cast<char const *>(data) + 1, size - 1);
  std::size_t step = data[0] % 16 + 1;
  device::FastbootLineReader whole, pieces;
  std::vector<device::FastbootEvent> all = whole.take(text);
  std::vector<device::FastbootEvent> split;
  for (std::size_t at = 0; at < text.size(); at += step)
    for (device::FastbootEvent const &event : pieces.take(text.substr(at, step)))
      split.push_back(event);
  if (all != split)
    std::abort();
  return 0;
}
