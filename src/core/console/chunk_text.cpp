/*
 * Decodes console output into UTF-8, replacing each zero byte with a visible U+2400 mark.
 */
#include "chunk_text.h"

#include <cstring>

namespace console {

std::string decodeChunk(platform::StreamDecoder &decoder, std::string_view chunk) {
  std::string text = decoder.decode(chunk);
  // The usual case, with no zero byte, returns the decoded text as is.
  if (std::memchr(text.data(), 0, text.size()) == nullptr)
    return text;
  std::string marked;
  // Each zero grows by two bytes, so 16 spare bytes hold eight zeros.
  marked.reserve(text.size() + 16);
  for (char c : text) {
    if (c == 0)
      marked += "\xE2\x90\x80"; // U+2400, SYMBOL FOR NULL
    else
      marked += c;
  }
  return marked;
}

} // namespace console
