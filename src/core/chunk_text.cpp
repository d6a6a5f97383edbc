#include "chunk_text.h"

QString decodeChunk(platform::StreamDecoder &decoder, QByteArrayView chunk) {
  std::u16string wide = decoder.decode(std::string_view(chunk.data(), std::size_t(chunk.size())));
  // Not QString::fromStdU16String: a chunk may well begin with U+FEFF, which is text here.
  QString text(reinterpret_cast<QChar const *>(wide.data()), qsizetype(wide.size()));
  text.replace(QChar(0), QChar(0x2400));
  return text;
}
