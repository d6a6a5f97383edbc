// Console output made ready for the output pane, away from the window: the text as the pane shows
// it, where its display lines start, and what it takes to give the text back exactly as appended.
// Plain data, so that the reader thread can build it while the window paints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// A line break of the shown text that stood for something else in the appended text.
struct BreakMark {
  std::uint32_t offset : 31; // of the '\n' in the shown text
  std::uint32_t crLf : 1;    // CR LF when set, a lone CR otherwise
};

struct PaneEntry {
  // The longest display line, in UTF-16 units; longer lines are broken for display only, as
  // the layout of a line of megabytes would freeze the window.
  static constexpr std::size_t kDisplayLineMax = 4096;

  std::string text;                      // UTF-8, every line break (LF, CR LF, lone CR) one '\n'
  std::vector<std::uint32_t> lineStarts; // display lines after the first, the empty one after the last break included
  std::vector<BreakMark> marks;          // in order of offset
  std::size_t utf16Length = 0;           // of `text`
  std::size_t longestLine = 0;           // UTF-16 units of the longest display line
  bool ascii = true;                     // `text` is all ASCII, so its UTF-16 offsets are its byte offsets
};

// Builds the entry for `pieces` (valid UTF-8, one text cut anywhere), which start at the start of
// a line and end with a line break (the pane's own after each entry).
PaneEntry makePaneEntry(std::initializer_list<std::string_view> pieces);

// UTF-16 units in valid UTF-8.
std::size_t utf16Length(std::string_view utf8);

} // namespace console
