/*
 * Stores the console text as a vector of UTF-8 pages and answers byte, UTF-16 and line queries
 * over them. Append copies entry bytes into the last open page, or shares a large entry as its own
 * page. Index then records, relative to that page, each display line start, each line's UTF-16
 * offset once non-ASCII text arrives, and the break marks. Each page also keeps its first byte,
 * UTF-16 offset and line number in the whole text, so lookups binary-search the pages by those and
 * then search inside one page. After each append keepWithinLimit spills the oldest in-memory pages
 * to disk, or, once the spill file has failed, replaces them with one note page and renumbers the
 * pages after it.
 */
#include "pane_text.h"

#include "platform/line_end.h"
#include "platform/memory_release.h"
#include "platform/system_error.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace {

// A display line is at most 4097 UTF-16 units, each of at most three bytes, and its break.
constexpr std::size_t kPageSlack = 16 * 1024;

// Appends the raw items of an index to a spill block, each array starting at a multiple of four.
template <typename T> std::size_t appendItems(std::string &block, PageIndex<T> const &index) {
  // The items are copied as raw bytes and read back in place through a pointer cast, so they must
  // be copyable byte by byte and need no alignment beyond the four-byte rounding below.
  static_assert(alignof(T) <= 4 && std::is_trivially_copyable_v<T>);
  // Pads with zeros to the next multiple of four; e.g. a block of 1 000 001 text bytes grows to 1
  // 000 004 before the line starts are appended.
  block.resize((block.size() + 3) / 4 * 4, '\0');
  std::size_t const at = block.size();
  block.append(reinterpret_cast<char const *>(index.begin()), index.size() * sizeof(T));
  // The offset of this index inside the block, which moveItems uses once the block has been
  // written.
  return at;
}

template <typename T> void moveItems(PageIndex<T> &index, char const *base, std::size_t at) {
  // The argument, including index.size(), is built before moveTo drops the owned vector, so the
  // view keeps the same item count.
  index.moveTo({reinterpret_cast<T const *>(base + at), index.size()});
}

// One decimal in units of 2^20 bytes; e.g. 3 670 016 bytes gives "3.5 MiB".
std::string mebibytes(qsizetype bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(1 << 20));
  return text;
}

} // namespace

// Starts in the same state as after clear: one open page whose only line start is 0, so the
// queries reading pages_.back() have a page.
PaneText::PaneText() { clear(); }

// A lower limit takes effect at once: pages over it are spilled or dropped now, not at the next
// append.
void PaneText::setMemoryLimit(std::size_t bytes) {
  memoryLimit_ = bytes;
  keepWithinLimit();
}

// Resets every counter so pages number from zero again; closing the spill file and clearing
// spillError_ lets the next overflow try the disk again.
void PaneText::clear() {
  pages_.clear();
  pages_.emplace_back();
  pages_.back().lineStarts.push_back(0);
  inMemory_ = onDisk_ = 0;
  firstInMemory_ = 0;
  spill_.close();
  spillError_ = 0;
  droppedBytes_ = 0;
  // The pages were large blocks of their own; the allocator is asked to hand them back at once.
  platform::releaseFreedMemory();
}

// Works forward from the oldest page still in memory and never touches the last page, which is the
// one being appended to. Note pages are stepped over, since their text stays in memory. The spill
// file is opened on first need, and any failure, opening or writing, stays in spillError_, so from
// then on the whole excess is dropped in one step instead.
void PaneText::keepWithinLimit() {
  while (inMemory_ > memoryLimit_ && firstInMemory_ + 1 < pages_.size()) {
    Page &page = pages_[firstInMemory_];
    if (page.dropNote) {
      ++firstInMemory_;
      continue;
    }
    if (!spillError_ && !spill_.isOpen())
      spillError_ = spill_.open();
    if (!spillError_)
      spillError_ = moveToDisk(page);
    if (spillError_) {
      // Starts at the page that could not be moved, so pages already on disk stay readable and
      // only in-memory ones go.
      dropOldest(firstInMemory_);
      return;
    }
    ++firstInMemory_;
  }
}

// Writes the text and then its three indexes as one block, so one view serves both; e.g. a 1 048
// 576-byte page has its line starts at offset 1 048 576 of the block. The indexes are repointed
// and the memory freed only after the write succeeded, so on an error the page stays as it was and
// the code is returned.
int PaneText::moveToDisk(Page &page) {
  std::string block(page.bytes());
  std::size_t const starts = appendItems(block, page.lineStarts);
  std::size_t const chars = appendItems(block, page.lineChars);
  std::size_t const marks = appendItems(block, page.marks);
  std::shared_ptr<platform::SpillView const> view;
  if (int err = spill_.append(block, view))
    return err;
  char const *base = view->bytes().data();
  moveItems(page.lineStarts, base, starts);
  moveItems(page.lineChars, base, chars);
  moveItems(page.marks, base, marks);
  // Swapped out: assigning an empty string would keep the page's buffer as its capacity.
  std::string().swap(page.copied);
  // From here bytes() reads from onDisk, cut to size so the index bytes after the text are not
  // part of it.
  page.adopted.reset();
  page.onDisk = std::move(view);
  inMemory_ -= page.size;
  onDisk_ += page.size;
  return 0;
}

// Removes pages from `first` on until memory is within the limit or only the last page is left,
// and puts one note page in their place. The note takes over the first removed page's starting
// byte, character and line, and renumberFrom then shifts every later page by the difference
// between the note and the removed text.
void PaneText::dropOldest(std::size_t first) {
  std::size_t last = first;
  qsizetype removedChars = 0;
  // droppedBytes_ grows across drops, so each note reports the total so far; removedChars counts
  // only the pages removed now.
  for (; inMemory_ > memoryLimit_ && last + 1 < pages_.size(); ++last) {
    inMemory_ -= pages_[last].size;
    droppedBytes_ += qsizetype(pages_[last].size);
    removedChars += pages_[last].chars;
  }
  // Nothing could be removed: memory is already within the limit, or `first` is the last page.
  if (last == first)
    return;
  // The line of an earlier drop just before says the new total instead of a second line.
  if (first > 0 && pages_[first - 1].dropNote) {
    // Stepping back one page makes the erase below take the old note too, with its characters
    // counted as removed.
    --first;
    removedChars += pages_[first].chars;
  }
  std::string const text = "[" + mebibytes(droppedBytes_) +
                           " of older output dropped here: it could not be moved to disk (" +
                           platform::systemErrorText(spillError_) + ").]";
  // The note goes through the same entry builder as console output, so index receives its line
  // starts and marks in the usual form.
  console::PaneEntry const entry = console::makePaneEntry({text, platform::kLineEnd});
  Page note;
  note.dropNote = true;
  note.firstByte = pages_[first].firstByte;
  note.firstChar = pages_[first].firstChar;
  note.firstLine = pages_[first].firstLine;
  note.lineStarts.push_back(0);
  note.copied = entry.text;
  note.size = note.copied.size();
  LineCursor line = entry.lineStarts.begin();
  MarkCursor mark = entry.marks.begin();
  // Indexing the whole entry into an empty page at base 0 fills lineStarts, chars and, for
  // non-ASCII text, lineChars as for any appended text.
  index(note, entry, 0, entry.text.size(), 0, line, mark);
  note.lineStarts.pop_back(); // the empty line after the break belongs to the next page
  // lineChars runs parallel to lineStarts only on a non-ASCII page, so only then does it lose its
  // last entry too.
  if (!note.ascii)
    note.lineChars.pop_back();
  // Read before `note` is moved into pages_.
  qsizetype const atChar = note.firstChar;
  pages_.erase(pages_.begin() + qsizetype(first), pages_.begin() + qsizetype(last));
  pages_.insert(pages_.begin() + qsizetype(first), std::move(note));
  // The note and everything before it now lie before firstInMemory_, so the next pass starts after
  // the note.
  firstInMemory_ = first + 1;
  renumberFrom(first + 1);
  // atChar and removedChars give where the note stands in UTF-16 units and how many units it
  // replaced, including an earlier note merged above.
  drop_ = {drop_.count + 1, atChar, removedChars, QString::fromStdString(text + "\n")};
  platform::releaseFreedMemory();
}

// Each page's first byte, character and line follow from the page before it, which is why page 0
// is never changed; e.g. a 1 048 576-byte page starting at byte 0 puts the next at byte 1 048 576.
void PaneText::renumberFrom(std::size_t first) {
  for (std::size_t i = std::max<std::size_t>(first, 1); i < pages_.size(); ++i) {
    Page const &before = pages_[i - 1];
    Page &page = pages_[i];
    page.firstByte = before.firstByte + qsizetype(before.size);
    page.firstChar = before.firstChar + before.chars;
    page.firstLine = before.firstLine + qsizetype(before.lineStarts.size());
  }
}

// The old page's last line start marks the empty line after its last break; popping it moves that
// line to the new page's start at 0, so numbering stays continuous: starts {0, 10, 25} become {0,
// 10} and the new firstLine is old.firstLine + 2. Before that, a copied buffer more than twice its
// contents is shrunk.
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
  // Uses bytes(), so the offset is right for a copied or an adopted page alike.
  page.firstByte = old.firstByte + qsizetype(old.bytes().size());
  page.firstChar = old.firstChar + old.chars;
  page.firstLine = old.firstLine + qsizetype(old.lineStarts.size());
  page.lineStarts.push_back(0);
  pages_.push_back(std::move(page));
}

// Splits an entry across pages only at display line starts: each pass takes the open page up to
// kPageBytes, then cuts at the first line start at or past that point. E.g. with 100 bytes of room
// from offset 0 and line starts {40, 90, 130}, lower_bound finds 130 and the page takes 130 bytes.
// With no start past the room, the whole rest goes in. The line and mark cursors carry over
// between passes, so each start and mark is indexed once.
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
    page.size = page.copied.size();
    inMemory_ += to - from;
    // base is where this slice lands in the page; entry offsets are shifted by base - from.
    index(page, entry, from, to, base, line, mark);
    from = to;
  }
  keepWithinLimit();
}

void PaneText::append(std::shared_ptr<console::PaneEntry const> entry) {
  if (entry->text.size() < kAdoptBytes) {
    append(*entry);
    return;
  }
  // An open page that is still empty is reused instead of leaving an empty page behind.
  if (!pages_.back().bytes().empty())
    startPage();
  Page &page = pages_.back();
  page.copied = std::string();
  page.adopted = entry;
  page.size = entry->text.size();
  inMemory_ += page.size;
  LineCursor line = entry->lineStarts.begin();
  MarkCursor mark = entry->marks.begin();
  index(page, *entry, 0, entry->text.size(), 0, line, mark);
  keepWithinLimit();
}

// Adds the entry's line starts up to and including `to` and its marks before `to`, shifted into
// the page, and advances both cursors so the next slice continues where this one stopped. A start
// equal to `to` becomes the page's last, empty line until more text or a new page takes it.
void PaneText::index(Page &page, console::PaneEntry const &entry, std::size_t from, std::size_t to, std::size_t base,
                     LineCursor &line, MarkCursor &mark) {
  std::string_view text = entry.text;
  // The first non-ASCII entry switches the page to keeping lineChars; until then UTF-16 offsets
  // equal byte offsets, so the starts so far serve as character offsets.
  if (page.ascii && !entry.ascii) {
    page.ascii = false;
    page.lineChars.assign(page.lineStarts.begin(), page.lineStarts.end());
  }
  if (page.ascii) {
    page.chars += qsizetype(to - from);
    for (; line != entry.lineStarts.end() && *line <= to; ++line)
      page.lineStarts.push_back(std::uint32_t(base + *line - from));
  } else {
    // chars grows by each line's UTF-16 length as its end is reached, so after each push it is the
    // UTF-16 offset of the new line start.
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
  // A byte at a page boundary belongs to the page that starts there.
  return int(page - pages_.begin()) - 1;
}

void PaneText::releasePage(int page) const {
  // Only spilled pages have a view to release; pages in memory are left alone.
  if (auto const &onDisk = pages_[std::size_t(page)].onDisk)
    onDisk->release();
}

int PaneText::pageAtChar(qsizetype offset) const {
  auto page = std::upper_bound(pages_.begin(), pages_.end(), offset,
                               [](qsizetype at, Page const &p) { return at < p.firstChar; });
  return int(page - pages_.begin()) - 1;
}

// Finds the display line holding `byte`, then adds its stored UTF-16 offset to the length of the
// bytes from its start, so at most one display line is decoded.
qsizetype PaneText::charsBefore(Page const &page, std::size_t byte) {
  if (page.ascii)
    return qsizetype(byte);
  auto start = std::upper_bound(page.lineStarts.begin(), page.lineStarts.end(), std::uint32_t(byte)) - 1;
  std::size_t line = std::size_t(start - page.lineStarts.begin());
  return page.lineChars[line] + qsizetype(console::utf16Length(page.bytes().substr(*start, byte - *start)));
}

// A line ends where the page's next start is, or at the page end for its last line; only a '\n' is
// stripped, since a display break adds no byte.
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
  // ASCII pages keep no lineChars, as byte and UTF-16 offsets agree there.
  return page.firstChar + (page.ascii ? qsizetype(page.lineStarts[index]) : qsizetype(page.lineChars[index]));
}

qsizetype PaneText::lineAtByte(qsizetype byte) const {
  byte = std::clamp<qsizetype>(byte, 0, byteCount());
  Page const &page = pages_[std::size_t(pageAtByte(byte))];
  // The last line start not after the byte gives its line.
  auto start = std::upper_bound(page.lineStarts.begin(), page.lineStarts.end(), std::uint32_t(byte - page.firstByte));
  return page.firstLine + (start - page.lineStarts.begin()) - 1;
}

qsizetype PaneText::charAtByte(qsizetype byte) const {
  byte = std::clamp<qsizetype>(byte, 0, byteCount());
  Page const &page = pages_[std::size_t(pageAtByte(byte))];
  return page.firstChar + charsBefore(page, std::size_t(byte - page.firstByte));
}

// On a non-ASCII page, finds the display line by UTF-16 offset, then walks its bytes: continuation
// bytes are skipped, a four-byte lead counts two units (a surrogate pair), any other lead one.
// E.g. 'a' then U+1F600 with offset 2 stops at the emoji's lead, one byte past the line start, as
// does offset 3.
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

// Goes through the byte offset, so an offset inside a character lands on that character's line.
qsizetype PaneText::lineAtChar(qsizetype offset) const { return lineAtByte(byteAtChar(offset)); }

QString PaneText::shownText(qsizetype fromByte, qsizetype toByte) const {
  fromByte = std::clamp<qsizetype>(fromByte, 0, byteCount());
  toByte = std::clamp<qsizetype>(toByte, fromByte, byteCount());
  QString text;
  // Decodes only the slice each page covers, joining the parts of a range that crosses pages.
  for (int p = pageAtByte(fromByte); p < pageCount() && pageFirstByte(p) < toByte; ++p) {
    std::string_view bytes = pageBytes(p);
    qsizetype start = std::max<qsizetype>(0, fromByte - pageFirstByte(p));
    qsizetype end = std::min<qsizetype>(qsizetype(bytes.size()), toByte - pageFirstByte(p));
    text += QString::fromUtf8(bytes.data() + start, end - start);
  }
  return text;
}

// Gives back the text as appended: each mark's byte, the break shown in its place, is replaced by
// the "\r\n" or "\r" recorded in the mark. Each page is released once read, so a pass over spilled
// text does not keep it in memory.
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
    releasePage(p);
  }
}
