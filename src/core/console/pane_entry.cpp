#include "pane_entry.h"

#include <algorithm>
#include <cstring>

namespace console {

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  // One unit per byte that begins a character, two for a four-byte one; written so that the
  // compiler can do it many bytes at a time.
  for (char c : utf8) {
    auto b = static_cast<unsigned char>(c);
    units += (b & 0xC0) != 0x80;
    units += b >= 0xF0;
  }
  return units;
}

namespace {

class Builder {
public:
  explicit Builder(std::size_t size) { entry_.text.reserve(size); }

  void add(std::string_view piece) {
    while (!piece.empty()) {
      char const *data = piece.data();
      auto const *newline = static_cast<char const *>(std::memchr(data, '\n', piece.size()));
      std::size_t run = newline ? std::size_t(newline - data) : piece.size();
      if (auto const *cr = static_cast<char const *>(std::memchr(data, '\r', run)))
        run = std::size_t(cr - data);
      addLineText(piece.substr(0, run));
      if (run == piece.size())
        return;
      addBreak(piece[run]);
      piece.remove_prefix(run + 1);
    }
  }

  PaneEntry finish() { return std::move(entry_); }

private:
  // Text without a break: mostly one call per line.
  void addLineText(std::string_view text) {
    if (text.empty())
      return;
    pendingCr_ = false;
    std::size_t units = utf16Length(text);
    entry_.utf16Length += units;
    // Every character beyond ASCII takes more bytes than UTF-16 units.
    entry_.ascii = entry_.ascii && units == text.size();
    if (column_ + units <= PaneEntry::kDisplayLineMax) {
      entry_.text += text;
      column_ += units;
      entry_.longestLine = std::max(entry_.longestLine, column_);
      return;
    }
    // A new display line before each character that would begin past the longest length; a
    // surrogate pair (a four-byte character) is never cut.
    for (char c : text) {
      auto b = static_cast<unsigned char>(c);
      if ((b & 0xC0) != 0x80) {
        if (column_ >= PaneEntry::kDisplayLineMax) {
          entry_.lineStarts.push_back(std::uint32_t(entry_.text.size()));
          column_ = 0;
        }
        column_ += b >= 0xF0 ? 2 : 1;
      }
      entry_.text += c;
    }
    entry_.longestLine = std::max(entry_.longestLine, PaneEntry::kDisplayLineMax + 1);
  }

  void addBreak(char c) {
    if (c == '\n' && pendingCr_) {
      entry_.marks.back().crLf = 1; // the CR's break stands for both
      pendingCr_ = false;
      return;
    }
    if (c == '\r')
      entry_.marks.push_back({std::uint32_t(entry_.text.size()), 0});
    pendingCr_ = c == '\r';
    entry_.text += '\n';
    ++entry_.utf16Length;
    entry_.lineStarts.push_back(std::uint32_t(entry_.text.size()));
    column_ = 0;
  }

  PaneEntry entry_;
  std::size_t column_ = 0;
  bool pendingCr_ = false;
};

} // namespace

PaneEntry makePaneEntry(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces)
    size += piece.size();
  Builder builder(size);
  for (std::string_view piece : pieces)
    builder.add(piece);
  return builder.finish();
}

} // namespace console
