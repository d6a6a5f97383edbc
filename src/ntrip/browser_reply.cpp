/*
 * Builds the browser's command line, adding a position only when the sentence yields one, and cuts
 * a reply to its bound.
 */
#include "browser_reply.h"

#include "gga_position.h"

#include <algorithm>
#include <cstring>

namespace ntrip {

std::string browserCommandLine(std::string_view address, std::string_view port) {
  return std::string(kBrowserProgram) + " " + std::string(address) + ":" + std::string(port);
}

std::string browserCommandLine(std::string_view address, std::string_view port, std::string_view sentence) {
  std::string line = browserCommandLine(address, port);
  if (std::optional<GgaPosition> position = ggaPosition(sentence))
    line += " --position " + positionArgument(*position);
  return line;
}

std::string boundedReply(char const *data, std::size_t length) {
  if (data == nullptr)
    return {};
  // memchr looks no further than the bound, so data without a zero byte is never read past it; 300
  // bytes without a zero give 255.
  std::size_t bound = std::min(length, kMaxReplyBytes);
  auto zero = static_cast<char const *>(std::memchr(data, '\0', bound));
  return std::string(data, zero ? static_cast<std::size_t>(zero - data) : bound);
}

} // namespace ntrip
