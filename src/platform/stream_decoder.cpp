#include "codepage.h"

namespace platform {

std::size_t utf8IncompleteTail(std::string_view bytes) {
  // Look back at most three bytes for the lead byte of a sequence that runs past the end; it is
  // held back only if what has arrived of it is valid, exactly what the decoder would accept.
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    auto lead = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((lead & 0xC0) == 0x80)
      continue; // a continuation byte: the lead is further back
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length <= back)
      return 0;
    if (back >= 2) {
      auto second = static_cast<unsigned char>(bytes[bytes.size() - back + 1]);
      unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
      unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
      if (second < low || second > high)
        return 0;
    }
    return back;
  }
  return 0;
}

std::string StreamDecoder::decode(std::string_view bytes) {
  if (held_.empty()) {
    // The usual case: nothing waits from the last piece, so the piece is decoded where it lies.
    std::size_t complete = bytes.size() - incompleteTail(bytes);
    held_.assign(bytes.substr(complete));
    return ansiToUtf8(bytes.substr(0, complete));
  }
  held_.append(bytes);
  std::size_t complete = held_.size() - incompleteTail(held_);
  std::string text = ansiToUtf8(std::string_view(held_).substr(0, complete));
  held_.erase(0, complete);
  return text;
}

} // namespace platform
