// HTTP "Transfer-Encoding: chunked" bodies, decoded as they arrive in pieces of any size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace caster {

class ChunkedBody {
public:
  // Decodes `input`, which continues what earlier calls were given, and appends the body bytes to
  // `body`. Chunk extensions and trailers are skipped; LF is taken for CR LF. Once the last chunk
  // (size 0) is read, or the input is found broken, further input is ignored.
  void feed(std::string_view input, std::string &body);

  // The last chunk has been read.
  bool finished() const { return state_ == State::Finished; }
  // A chunk size was not a hexadecimal number (or too large), or a chunk did not end with a line end.
  bool broken() const { return state_ == State::Broken; }

private:
  enum class State { Size, Extension, Data, DataEnd, Finished, Broken };

  State state_ = State::Size;
  std::uint64_t remaining_ = 0; // chunk bytes still to come, or the size being read
  int digits_ = 0;
  bool sawCr_ = false;
};

} // namespace caster
