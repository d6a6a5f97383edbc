/*
 * Decodes a chunked body with a state machine whose state lasts between feed calls. A size line,
 * chunk data or a line end split across pieces therefore resumes where it stopped, and the split
 * points do not change the decoded bytes.
 */
#include "chunked_body.h"

#include "platform/integer_text.h"

#include <algorithm>

namespace caster {

void ChunkedBody::feed(std::string_view input, std::string &body) {
  std::size_t i = 0;
  while (i < input.size()) {
    char c = input[i];
    switch (state_) {
    case State::Size:
      // Hex digits build up the size in remaining_: "1a" gives 26.
      if (int value = platform::hexDigitValue(c); value >= 0) {
        // Fifteen hex digits are far beyond any table; more would overflow.
        if (++digits_ > 15) {
          state_ = State::Broken;
          return;
        }
        remaining_ = remaining_ * 16 + static_cast<std::uint64_t>(value);
        ++i;
        break;
      }
      // The first character after the digits is not consumed here; Extension reads it again. It
      // must follow at least one digit and be ';', a space, a tab, CR or LF.
      if (digits_ == 0 || (c != ';' && c != ' ' && c != '\t' && c != '\r' && c != '\n')) {
        state_ = State::Broken;
        return;
      }
      state_ = State::Extension;
      break;
    case State::Extension:
      ++i;
      // Everything up to the LF is skipped, chunk extensions included. A size of 0 finishes at
      // once, so trailer lines are never read.
      if (c == '\n') {
        digits_ = 0;
        state_ = remaining_ == 0 ? State::Finished : State::Data;
        if (state_ == State::Finished)
          return;
      }
      break;
    case State::Data: {
      // Takes whatever part of the chunk this piece holds; the rest comes in later calls.
      std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, input.size() - i));
      body.append(input.substr(i, take));
      i += take;
      remaining_ -= take;
      if (remaining_ == 0) {
        state_ = State::DataEnd;
        sawCr_ = false;
      }
      break;
    }
    case State::DataEnd:
      ++i;
      // Accepts at most one CR, then requires the LF.
      if (c == '\r' && !sawCr_) {
        sawCr_ = true;
      } else if (c == '\n') {
        state_ = State::Size;
      } else {
        state_ = State::Broken;
        return;
      }
      break;
    case State::Finished:
    case State::Broken:
      return;
    }
  }
}

} // namespace caster
