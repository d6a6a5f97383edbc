// Whatever the browser sends and whatever length it states, the reply taken is at most 255 bytes,
// ends before any zero byte, and splits as a caster path.
#include "core/settings/caster_path.h"
#include "ntrip/browser_reply.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size < 2)
    return 0;
  // The first two bytes are the length the sender states, which may exceed what it sends.
  std::size_t stated = std::size_t(data[0]) << 8 | data[1];
  std::size_t sent = size - 2;
  // The message data lives in a buffer of exactly what was sent: reading past it is a fault.
  char *message = static_cast<char *>(std::malloc(sent ? sent : 1));
  std::memcpy(message, data + 2, sent);
  std::string reply = ntrip::boundedReply(message, std::min(stated, sent));
  std::free(message);
  if (reply.size() > ntrip::kMaxReplyBytes || reply.size() > stated || reply.find('\0') != std::string::npos)
    std::abort();
  settings::SplitCasterPath(reply);
  return 0;
}
