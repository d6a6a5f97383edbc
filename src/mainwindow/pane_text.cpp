#include "pane_text.h"

#include <algorithm>

namespace {

// A display line is at most 4097 UTF-16 units, each of at most three bytes, and its break.
constexpr std::size_t kPageSlack = 16 * 1024;

} // namespace

PaneText::PaneText() { clear(); }

void PaneText::clear() {
  pages_.clear();
  pages_.emplace_back();
  pages_.back().lineStarts.push_back(0);
}

void PaneText::startPage() {
  // Opened at a line start: the empty line at the end of the old page moves to the new one.
  Page &old = pages_.back();
  old.lineStarts.pop_back();
  if (!old.ascii)
    old.lineChars.pop_back();
  // A page closed early, before a large entry, gives back the room it kept for more.
  if (old.copied.capacity() > 2 * old.copied.size())
    old.copied.shrink_to_fit();
  Page page;
  page.firstByte = old.firstByte + qsizetype(old.bytes().size());
  page.firstChar = old.firstChar + old.chars;
  page.firstLine = old.firstLine + qsizetype(old.lineStarts.size());
  page.lineStarts.push_back(0);
  pages_.push_back(std::move(page));
}

void PaneText::append(console::PaneEntry const &entry) {
  std::string_view text = entry.text;
  LineCursor line = entry.lineStarts.begin();
  MarkCursor mark = entry.marks.begin();
  std::size_t from = 0;
  while (from < text.size()) {
    if (pages_.back().closed())
      startPage();
    Page &page = pages_.back();
    // Up to the first line start that fills the page: a page never grows past its reserve, so
    // its bytes are never copied.
    if (page.copied.capacity() < kPageBytes + kPageSlack)
      page.copied.reserve(kPageBytes + kPageSlack);
    std::size_t room = kPageBytes - page.copied.size();
    auto cut = std::lower_bound(line, entry.lineStarts.end(), std::uint32_t(from + room));
    std::size_t to = cut == entry.lineStarts.end() ? text.size() : *cut;
    std::size_t const base = page.copied.size();
    page.copied.append(text.substr(from, to - from));
    index(entry, from, to, base, line, mark);
    from = to;
  }
}

void PaneText::append(std::shared_ptr<console::PaneEntry const> entry) {
  if (entry->text.size() < kAdoptBytes) {
    append(*entry);
    return;
  }
  if (!pages_.back().bytes().empty())
    startPage();
  Page &page = pages_.back();
  page.copied = std::string();
  page.adopted = entry;
  LineCursor line = entry->lineStarts.begin();
  MarkCursor mark = entry->marks.begin();
  index(*entry, 0, entry->text.size(), 0, line, mark);
}

void PaneText::index(console::PaneEntry const &entry, std::size_t from, std::size_t to, std::size_t base,
                     LineCursor &line, MarkCursor &mark) {
  Page &page = pages_.back();
  std::string_view text = entry.text;
  if (page.ascii && !entry.ascii) {
    page.ascii = false;
    page.lineChars.assign(page.lineStarts.begin(), page.lineStarts.end());
  }
  if (page.ascii) {
    page.chars += qsizetype(to - from);
    for (; line != entry.lineStarts.end() && *line <= to; ++line)
      page.lineStarts.push_back(std::uint32_t(base + *line - from));
  } else {
    std::size_t previous = from;
    for (; line != entry.lineStarts.end() && *line <= to; ++line) {
      page.chars += qsizetype(console::utf16Length(text.substr(previous, *line - previous)));
      previous = *line;
      page.lineStarts.push_back(std::uint32_t(base + *line - from));
      page.lineChars.push_back(std::uint32_t(page.chars));
    }
  }
  for (; mark != entry.marks.end() && mark->offset < to; ++mark)
    page.marks.push_back({std::uint32_t(base + mark->offset - from), mark->crLf});
}

PaneText::Page const &PaneText::pageOfLine(qsizetype line, std::size_t &index) const {
  auto page = std::upper_bound(pages_.begin(), pages_.end(), line,
                               [](qsizetype at, Page const &p) { return at < p.firstLine; });
  Page const &found = *(page - 1);
  index = std::size_t(line - found.firstLine);
  return found;
}

int PaneText::pageAtByte(qsizetype byte) const {
  auto page = std::upper_bound(pages_.begin(), pages_.end(), byte,
                               [](qsizetype at, Page const &p) { return at < p.firstByte; });
  return int(page - pages_.begin()) - 1;
}

int PaneText::pageAtChar(qsizetype offset) const {
  auto page = std::upper_bound(pages_.begin(), pages_.end(), offset,
                               [](qsizetype at, Page const &p) { return at < p.firstChar; });
  return int(page - pages_.begin()) - 1;
}

qsizetype PaneText::charsBefore(Page const &page, std::size_t byte) {
  if (page.ascii)
    return qsizetype(byte);
  auto start = std::upper_bound(page.lineStarts.begin(), page.lineStarts.end(), std::uint32_t(byte)) - 1;
  std::size_t line = std::size_t(start - page.lineStarts.begin());
  return page.lineChars[line] + qsizetype(console::utf16Length(page.bytes().substr(*start, byte - *start)));
}

std::string_view PaneText::lineBytes(qsizetype line) const {
  std::size_t index;
  Page const &page = pageOfLine(line, index);
  std::size_t start = page.lineStarts[index];
  std::size_t end = index + 1 < page.lineStarts.size() ? page.lineStarts[index + 1] : page.bytes().size();
  if (end > start && page.bytes()[end - 1] == '\n')
    --end;
  return page.bytes().substr(start, end - start);
}

bool PaneText::lineEndsWithBreak(qsizetype line) const {
  std::size_t index;
  Page const &page = pageOfLine(line, index);
  std::size_t end = index + 1 < page.lineStarts.size() ? page.lineStarts[index + 1] : page.bytes().size();
  return end > page.lineStarts[index] && page.bytes()[end - 1] == '\n';
}

qsizetype PaneText::lineStartByte(qsizetype line) const {
  std::size_t index;
  Page const &page = pageOfLine(line, index);
  return page.firstByte + page.lineStarts[index];
}

qsizetype PaneText::lineStartChar(qsizetype line) const {
  std::size_t index;
  Page const &page = pageOfLine(line, index);
  return page.firstChar + (page.ascii ? qsizetype(page.lineStarts[index]) : qsizetype(page.lineChars[index]));
}

qsizetype PaneText::lineAtByte(qsizetype byte) const {
  byte = std::clamp<qsizetype>(byte, 0, byteCount());
  Page const &page = pages_[std::size_t(pageAtByte(byte))];
  auto start = std::upper_bound(page.lineStarts.begin(), page.lineStarts.end(), std::uint32_t(byte - page.firstByte));
  return page.firstLine + (start - page.lineStarts.begin()) - 1;
}

qsizetype PaneText::charAtByte(qsizetype byte) const {
  byte = std::clamp<qsizetype>(byte, 0, byteCount());
  Page const &page = pages_[std::size_t(pageAtByte(byte))];
  return page.firstChar + charsBefore(page, std::size_t(byte - page.firstByte));
}

qsizetype PaneText::byteAtChar(qsizetype offset) const {
  offset = std::clamp<qsizetype>(offset, 0, charCount());
  Page const &page = pages_[std::size_t(pageAtChar(offset))];
  qsizetype units = offset - page.firstChar;
  if (page.ascii)
    return page.firstByte + units;
  // The display line first, then its characters.
  auto line = std::upper_bound(page.lineChars.begin(), page.lineChars.end(), std::uint32_t(units)) - 1;
  units -= *line;
  std::size_t i = page.lineStarts[std::size_t(line - page.lineChars.begin())];
  for (; i < page.bytes().size(); ++i) {
    auto b = static_cast<unsigned char>(page.bytes()[i]);
    if ((b & 0xC0) == 0x80)
      continue;
    qsizetype width = b >= 0xF0 ? 2 : 1;
    if (units < width)
      break;
    units -= width;
  }
  return page.firstByte + qsizetype(i);
}

qsizetype PaneText::lineAtChar(qsizetype offset) const { return lineAtByte(byteAtChar(offset)); }

QString PaneText::shownText(qsizetype fromByte, qsizetype toByte) const {
  fromByte = std::clamp<qsizetype>(fromByte, 0, byteCount());
  toByte = std::clamp<qsizetype>(toByte, fromByte, byteCount());
  QString text;
  for (int p = pageAtByte(fromByte); p < pageCount() && pageFirstByte(p) < toByte; ++p) {
    std::string_view bytes = pageBytes(p);
    qsizetype start = std::max<qsizetype>(0, fromByte - pageFirstByte(p));
    qsizetype end = std::min<qsizetype>(qsizetype(bytes.size()), toByte - pageFirstByte(p));
    text += QString::fromUtf8(bytes.data() + start, end - start);
  }
  return text;
}

void PaneText::visitAppended(qsizetype fromByte, std::function<void(std::string_view)> const &sink) const {
  fromByte = std::clamp<qsizetype>(fromByte, 0, byteCount());
  for (int p = pageAtByte(fromByte); p < pageCount(); ++p) {
    Page const &page = pages_[std::size_t(p)];
    std::string_view bytes = page.bytes();
    std::size_t from = std::size_t(std::max<qsizetype>(0, fromByte - page.firstByte));
    auto mark = std::lower_bound(page.marks.begin(), page.marks.end(), from,
                                 [](console::BreakMark const &m, std::size_t at) { return m.offset < at; });
    for (; mark != page.marks.end(); ++mark) {
      sink(bytes.substr(from, mark->offset - from));
      sink(mark->crLf ? std::string_view("\r\n") : std::string_view("\r"));
      from = mark->offset + 1; // the break shown in its place
    }
    sink(bytes.substr(from));
  }
}
