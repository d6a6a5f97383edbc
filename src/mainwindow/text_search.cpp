/*
 * Finds a needle in the pane's UTF-8 text one page at a time. TextMatcher uses a byte search with
 * Horspool shifts, folding ASCII letters when case is ignored, or, for a case-insensitive
 * non-ASCII needle, compares characters after Unicode case folding. forEachMatch walks the pages
 * covering a byte range, reports non-overlapping matches in order, checks the seam between each
 * page and the next, and releases pages once passed. findNext and findPrevious build on it and
 * wrap around the text when their side has no match.
 */
#include "text_search.h"

#include <QChar>
#include <QList>

#include <algorithm>

namespace {

// Decodes the character at `i` of valid UTF-8 and steps past it.
char32_t nextCharacter(std::string_view s, std::size_t &i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length; the mask keeps its payload bits, e.g. 0xE2 of a three-byte
  // character keeps 0x02.
  int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  char32_t c = length == 1 ? b : b & (0x7F >> length);
  for (int k = 1; k < length && i + std::size_t(k) < s.size(); ++k)
    c = (c << 6) | (static_cast<unsigned char>(s[i + std::size_t(k)]) & 0x3F);
  i += std::size_t(length);
  return c;
}

} // namespace

TextMatcher::TextMatcher(QString const &needle, bool matchCase) {
  QByteArray utf8 = needle.toUtf8();
  needle_.assign(utf8.constData(), std::size_t(utf8.size()));
  // Maps A to Z to lower case only when case is ignored; otherwise each byte maps to itself, so
  // one compare serves both.
  for (int b = 0; b < 256; ++b)
    fold_[std::size_t(b)] = static_cast<unsigned char>(!matchCase && b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
  bool ascii = std::all_of(needle_.begin(), needle_.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Byte folding covers ASCII only, so a non-ASCII needle ignoring case is compared character by
  // character.
  byCharacter_ = !matchCase && !ascii;
  longest_ = needle_.size();
  if (byCharacter_) {
    for (char32_t c : needle.toUcs4())
      foldedNeedle_ += QChar::toCaseFolded(c);
    // Each text character may take up to four UTF-8 bytes, which bounds a match's length and so
    // the seam forEachMatch checks.
    longest_ = foldedNeedle_.size() * 4;
    return;
  }
  for (char &c : needle_)
    c = char(fold_[static_cast<unsigned char>(c)]);
  // Horspool's shift: how far the window may move when its last byte is a given byte.
  skip_.fill(needle_.size());
  // Each needle byte but the last sets the shift of every byte folding to it, later positions
  // overriding; e.g. "abc" ignoring case gives 'a' and 'A' 2, 'b' and 'B' 1, all others 3.
  for (std::size_t i = 0; i + 1 < needle_.size(); ++i) {
    for (int b = 0; b < 256; ++b)
      if (fold_[std::size_t(b)] == static_cast<unsigned char>(needle_[i]))
        skip_[std::size_t(b)] = needle_.size() - 1 - i;
  }
}

TextRange TextMatcher::find(std::string_view hay, std::size_t from) const {
  if (needle_.empty() || from >= hay.size())
    return {};
  return byCharacter_ ? findFolded(hay, from) : findBytes(hay, from);
}

TextRange TextMatcher::findBytes(std::string_view hay, std::size_t from) const {
  std::size_t const n = needle_.size();
  auto const *h = reinterpret_cast<unsigned char const *>(hay.data());
  auto const *p = reinterpret_cast<unsigned char const *>(needle_.data());
  unsigned char const last = p[n - 1];
  // The shift comes from the window's last text byte, matched or not.
  for (std::size_t at = from; at + n <= hay.size(); at += skip_[h[at + n - 1]]) {
    if (fold_[h[at + n - 1]] != last)
      continue;
    std::size_t k = 0;
    while (k + 1 < n && fold_[h[at + k]] == p[k])
      ++k;
    if (k + 1 >= n)
      return {qsizetype(at), qsizetype(at + n)};
  }
  return {};
}

TextRange TextMatcher::findFolded(std::string_view hay, std::size_t from) const {
  // Starts only where a character begins.
  while (from < hay.size() && (static_cast<unsigned char>(hay[from]) & 0xC0) == 0x80)
    ++from;
  // Tries each character start, folding text characters one at a time; the match ends where the
  // last compared character ends, so its byte length may differ from the needle's.
  for (std::size_t at = from; at < hay.size();) {
    std::size_t i = at;
    std::size_t k = 0;
    while (k < foldedNeedle_.size() && i < hay.size() && QChar::toCaseFolded(nextCharacter(hay, i)) == foldedNeedle_[k])
      ++k;
    if (k == foldedNeedle_.size() && i <= hay.size())
      return {qsizetype(at), qsizetype(i)};
    nextCharacter(hay, at);
  }
  return {};
}

void forEachMatch(PaneText const &text, TextMatcher const &matcher, qsizetype from, qsizetype to,
                  std::function<bool(TextRange)> const &found) {
  to = std::min(to, text.byteCount());
  if (matcher.isEmpty() || from >= to)
    return;
  qsizetype taken = from; // matches may not begin before this: no overlaps
  // A match crossing into the next page has at most longestMatch bytes, so a page's last seam
  // bytes joined with the next page's first seam cover it.
  std::size_t const seam = matcher.longestMatch() - 1;
  int const first = text.pageAtByte(from);
  for (int p = first; p < text.pageCount() && text.pageFirstByte(p) < to; ++p) {
    // The previous page is released only once the next one is read.
    if (p > first)
      text.releasePage(p - 1);
    std::string_view bytes = text.pageBytes(p);
    qsizetype const base = text.pageFirstByte(p);
    for (;;) {
      TextRange r = matcher.find(bytes, std::size_t(std::max<qsizetype>(0, taken - base)));
      if (!r.isValid())
        break;
      // A match starting at or past `to`, or the callback returning false, ends the walk.
      if (base + r.start >= to || !found({base + r.start, base + r.end}))
        return;
      taken = base + r.end;
    }
    // A match that begins at the end of this page and ends in the next.
    if (seam == 0 || p + 1 >= text.pageCount())
      continue;
    // The tail starts seam bytes before the page end, or later if a match already took them; e.g.
    // seam 4 on a 1 000 000-byte page gives 999 996.
    std::size_t tail = std::size_t(std::max<qsizetype>(qsizetype(bytes.size()) - qsizetype(seam), taken - base));
    if (tail >= bytes.size())
      continue;
    std::string joined(bytes.substr(tail));
    joined += text.pageBytes(p + 1).substr(0, seam);
    TextRange r = matcher.find(joined, 0);
    // Only a match that starts in this page and ends in the next counts here; others are found by
    // the search inside a page.
    if (!r.isValid() || tail + std::size_t(r.start) >= bytes.size() || r.end <= qsizetype(bytes.size() - tail))
      continue;
    qsizetype start = base + qsizetype(tail) + r.start;
    if (start >= to || !found({start, base + qsizetype(tail) + r.end}))
      return;
    taken = base + qsizetype(tail) + r.end;
  }
}

// The callback returns false, so the first match stops each walk; with none after `from`, it wraps
// to the start.
TextRange findNext(PaneText const &text, TextMatcher const &matcher, qsizetype from) {
  TextRange match;
  auto first = [&](TextRange r) {
    match = r;
    return false;
  };
  forEachMatch(text, matcher, from, text.byteCount(), first);
  if (!match.isValid())
    forEachMatch(text, matcher, 0, from, first);
  return match;
}

TextRange findPrevious(PaneText const &text, TextMatcher const &matcher, qsizetype before) {
  TextRange match;
  auto last = [&](TextRange r) {
    match = r;
    return true;
  };
  // Backwards in growing windows: the match nearest before is usually near.
  for (qsizetype window = 64 * 1024; !match.isValid(); window *= 4) {
    qsizetype from = std::max<qsizetype>(0, before - window);
    forEachMatch(text, matcher, from, before, last);
    if (from == 0)
      break;
  }
  if (!match.isValid())
    forEachMatch(text, matcher, before, text.byteCount(), last);
  return match;
}
