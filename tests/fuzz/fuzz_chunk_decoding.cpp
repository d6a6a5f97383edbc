// Console output decoded chunk by chunk equals the same output decoded in one piece, wherever
// the chunks were cut (but for a character still incomplete at the very end, which waits for the
// rest), and no zero character ever reaches the pane.
#include "core/chunk_text.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size == 0)
    return 0;
  // The first byte chooses where the chunks are cut.
  std::size_t step = 1 + data[0] % 7;
  std::string_view bytes(reinterpret_cast<char const *>(data) + 1, size - 1);

  platform::StreamDecoder whole;
  QString expected = decodeChunk(whole, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  platform::StreamDecoder stream;
  QString pieces;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    std::string_view piece = bytes.substr(at, step);
    pieces += decodeChunk(stream, QByteArrayView(piece.data(), qsizetype(piece.size())));
  }
  if (pieces != expected || pieces.contains(QChar(0)))
    std::abort();
  return 0;
}
