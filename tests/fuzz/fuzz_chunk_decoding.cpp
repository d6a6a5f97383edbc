// Console output decoded chunk by chunk equals the same output decoded in one piece, wherever
// the chunks were cut (but for a character still incomplete at the very end, which waits for the
// rest), and no zero character ever reaches the pane.
#include "core/console/chunk_text.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size == 0)
    return 0;
  // The first byte chooses where the chunks are cut.
  std::size_t step = 1 + data[0] % 7;
  std::string_view bytes(reinterpret_cast<char const *>(data) + 1, size - 1);

  platform::StreamDecoder whole;
  std::string expected = console::decodeChunk(whole, bytes);
  platform::StreamDecoder stream;
  std::string pieces;
  for (std::size_t at = 0; at < bytes.size(); at += step)
    pieces += console::decodeChunk(stream, bytes.substr(at, step));
  // The same text, with no zero byte, and valid UTF-8: what the pane stores as it is.
  if (pieces != expected || pieces.find('\0') != std::string::npos ||
      QString::fromUtf8(pieces).toUtf8() != QByteArray::fromStdString(pieces))
    std::abort();
  return 0;
}
