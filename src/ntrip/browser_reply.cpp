#include "browser_reply.h"

#include <algorithm>
#include <cstring>

namespace ntrip {

std::string browserCommandLine(std::string_view address, std::string_view port) {
  return std::string(kBrowserProgram) + " " + std::string(address) + ":" + std::string(port);
}

std::string boundedReply(char const *data, std::size_t length) {
  if (data == nullptr)
    return {};
  std::size_t bound = std::min(length, kMaxReplyBytes);
  auto zero = static_cast<char const *>(std::memchr(data, '\0', bound));
  return std::string(data, zero ? static_cast<std::size_t>(zero - data) : bound);
}

} // namespace ntrip
