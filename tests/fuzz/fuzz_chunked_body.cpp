// A chunked body decodes to the same bytes and the same end, whether it arrives whole or cut
// anywhere; decoding never gives more bytes than came in. The same holds for a whole answer
// (status line, headers, body) read by the table answer.
#include "core/caster/chunked_body.h"
#include "srctblbrows/table_answer.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Decoded {
  std::string body;
  bool finished;
  bool broken;
  bool operator==(Decoded const &) const = default;
};

Decoded decode(std::string_view bytes, std::size_t step) {
  caster::ChunkedBody chunks;
  Decoded decoded;
  for (std::size_t at = 0; at < bytes.size(); at += step)
    chunks.feed(bytes.substr(at, step), decoded.body);
  decoded.finished = chunks.finished();
  decoded.broken = chunks.broken();
  return decoded;
}

struct Read {
  std::string table;
  bool complete;
  srctbl::Fault fault;
  bool operator==(Read const &) const = default;
};

Read read(std::string_view bytes, std::size_t step) {
  srctbl::TableAnswer answer(4096);
  for (std::size_t at = 0; at < bytes.size(); at += step)
    answer.feed(bytes.substr(at, step));
  answer.end();
  return {answer.table(), answer.complete(), answer.fault()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size == 0)
    return 0;
  // The first byte chooses where the input is cut.
  std::size_t step = 1 + data[0] % 13;
  std::string_view bytes(reinterpret_cast<char const *>(data) + 1, size - 1);

  Decoded whole = decode(bytes, bytes.size() + 1);
  if (decode(bytes, step) != whole || whole.body.size() > bytes.size() || (whole.finished && whole.broken))
    std::abort();

  Read answer = read(bytes, bytes.size() + 1);
  if (read(bytes, step) != answer || answer.complete != (answer.fault == srctbl::Fault::None))
    std::abort();
  return 0;
}
