/*
 * Decodes a byte chunk, replacing each NUL with U+2400 so it shows.
 */
#include "chunk_text.h"

QString decodeChunk(platform::StreamDecoder &decoder, QByteArrayView chunk) {
  QString text = QString::fromStdU16String(decoder.decode(std::string_view(chunk.data(), std::size_t(chunk.size()))));
  text.replace(QChar(0), QChar(0x2400));
  return text;
}
