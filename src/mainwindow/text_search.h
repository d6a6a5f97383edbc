// Finding a text in the output pane's text: on its UTF-8 bytes, page by page, so that a search
// through a long log costs no decoding. Matches may run across display breaks and pages, never
// across a line break.
#pragma once

#include "pane_text.h"

#include <QString>

#include <array>
#include <functional>
#include <string>
#include <vector>

// A part of the shown text, in bytes.
struct TextRange {
  qsizetype start = -1, end = -1;
  bool isValid() const { return start >= 0; }
  bool operator==(TextRange const &) const = default;
};

class TextMatcher {
public:
  // Letter case is ignored unless `matchCase`; then an ASCII needle is compared byte by byte with
  // ASCII letters folded, any other by its case-folded characters.
  TextMatcher(QString const &needle, bool matchCase);

  bool isEmpty() const { return needle_.empty(); }
  // The first match that lies wholly in `hay` and begins at `from` or later, as offsets in `hay`.
  TextRange find(std::string_view hay, std::size_t from) const;
  // The most bytes a match can take.
  std::size_t longestMatch() const { return longest_; }

private:
  TextRange findBytes(std::string_view hay, std::size_t from) const;
  TextRange findFolded(std::string_view hay, std::size_t from) const;

  std::string needle_; // folded when bytes are compared folded
  std::u32string foldedNeedle_;
  std::array<unsigned char, 256> fold_{};
  std::array<std::size_t, 256> skip_{};
  bool byCharacter_ = false;
  std::size_t longest_ = 0;
};

// Calls `found` with each match that begins in [from, to) of `text`, in order and without
// overlaps, until it returns false.
void forEachMatch(PaneText const &text, TextMatcher const &matcher, qsizetype from, qsizetype to,
                  std::function<bool(TextRange)> const &found);

// The first match that begins at `from` or later, else the first from the start (the search
// goes round); invalid when there is none.
TextRange findNext(PaneText const &text, TextMatcher const &matcher, qsizetype from);
// The last match that begins before `before`, else the last of all.
TextRange findPrevious(PaneText const &text, TextMatcher const &matcher, qsizetype before);
