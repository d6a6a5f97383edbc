// The output pane's text: what the console printed, kept as UTF-8 in pages of about a megabyte,
// with an index of where each display line starts. Only what is painted or asked for is decoded.
// Beyond a memory limit the oldest pages, with their index, move to a spill file on disk and are
// read from there; when the disk cannot take them, the oldest are dropped instead, and a line in
// their place says how much.
//
// Offsets come in two kinds: bytes of the shown text (what search works on) and its UTF-16 units
// (what Qt's text interfaces count). The shown text has one '\n' for each line break; display
// breaks of long lines are not characters of it, only places where a display line starts.
#pragma once

#include "core/console/pane_entry.h"
#include "page_index.h"
#include "platform/spill_file.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PaneText {
public:
  // A page holds whole display lines and is closed once it reaches this size.
  static constexpr std::size_t kPageBytes = std::size_t(1) << 20;
  // An entry of at least this size becomes a page of its own instead of being copied.
  static constexpr std::size_t kAdoptBytes = std::size_t(64) << 10;

  // How much text may stay in memory when the console writes without end.
  static constexpr std::size_t kDefaultMemoryLimit = std::size_t(256) << 20;

  PaneText();

  void setMemoryLimit(std::size_t bytes);
  // The text's bytes in memory, and those moved to disk.
  std::size_t bytesInMemory() const { return inMemory_; }
  std::size_t bytesOnDisk() const { return onDisk_; }

  // Old text dropped because the disk could not take it: where its line stands, what was removed
  // there and what the line says. Counted, so that the pane sees each drop once.
  struct Drop {
    int count = 0;
    qsizetype atChar = 0, removedChars = 0;
    QString line;
  };
  Drop const &lastDrop() const { return drop_; }

  // Copies the entry's text into the open page.
  void append(console::PaneEntry const &entry);
  // The same for a small entry; a large one is kept as it is, as a page of its own, because copying
  // a megabyte into fresh memory would hold up the window for a frame or more.
  void append(std::shared_ptr<console::PaneEntry const> entry);
  // Gives the memory and the spill file back.
  void clear();

  qsizetype byteCount() const { return pages_.back().firstByte + qsizetype(pages_.back().bytes().size()); }
  qsizetype charCount() const { return pages_.back().firstChar + pages_.back().chars; }
  // Display lines; the last is the empty line after the last break.
  qsizetype lineCount() const { return pages_.back().firstLine + qsizetype(pages_.back().lineStarts.size()); }

  // A display line without its break.
  std::string_view lineBytes(qsizetype line) const;
  QString lineText(qsizetype line) const { return QString::fromUtf8(lineBytes(line)); }
  // Whether a line break (not a display break) follows the line.
  bool lineEndsWithBreak(qsizetype line) const;

  qsizetype lineStartByte(qsizetype line) const;
  qsizetype lineStartChar(qsizetype line) const;
  // The display line that holds the byte or UTF-16 offset (a break belongs to the line it ends).
  qsizetype lineAtByte(qsizetype byte) const;
  qsizetype lineAtChar(qsizetype offset) const;
  qsizetype charAtByte(qsizetype byte) const;
  // The byte where the character holding UTF-16 offset `offset` begins.
  qsizetype byteAtChar(qsizetype offset) const;

  // The shown text between two byte offsets.
  QString shownText(qsizetype fromByte, qsizetype toByte) const;
  // The text exactly as appended, from byte `fromByte` of the shown text on, in pieces of UTF-8.
  void visitAppended(qsizetype fromByte, std::function<void(std::string_view)> const &sink) const;

  // The pages, for a search over all of the text.
  int pageCount() const { return int(pages_.size()); }
  std::string_view pageBytes(int page) const { return pages_[std::size_t(page)].bytes(); }
  qsizetype pageFirstByte(int page) const { return pages_[std::size_t(page)].firstByte; }
  int pageAtByte(qsizetype byte) const;
  // A page read from disk in a pass over all of the text (a search, a dump) leaves memory again.
  void releasePage(int page) const;

private:
  struct Page {
    std::string copied;                                // the text of the entries copied in
    std::shared_ptr<console::PaneEntry const> adopted; // or one large entry, kept whole
    std::shared_ptr<platform::SpillView const> onDisk; // or the text and index moved to disk
    std::size_t size = 0;                              // of the text, wherever it is
    PageIndex<std::uint32_t> lineStarts;               // display lines that start here; the first at 0
    PageIndex<std::uint32_t> lineChars;                // their UTF-16 offsets, once the page holds more than ASCII
    PageIndex<console::BreakMark> marks;
    qsizetype firstByte = 0, firstChar = 0, firstLine = 0;
    qsizetype chars = 0;
    bool ascii = true;
    bool dropNote = false; // the line in place of dropped pages

    std::string_view bytes() const {
      if (onDisk)
        return onDisk->bytes().substr(0, size);
      return adopted ? std::string_view(adopted->text) : std::string_view(copied);
    }
    bool closed() const { return adopted || onDisk || dropNote || copied.size() >= kPageBytes; }
  };

  using LineCursor = std::vector<std::uint32_t>::const_iterator;
  using MarkCursor = std::vector<console::BreakMark>::const_iterator;

  Page const &pageOfLine(qsizetype line, std::size_t &index) const;
  int pageAtChar(qsizetype offset) const;
  static qsizetype charsBefore(Page const &page, std::size_t byte);
  void startPage();
  // Indexes bytes [from, to) of `entry`, now at `base` of `page`.
  static void index(Page &page, console::PaneEntry const &entry, std::size_t from, std::size_t to, std::size_t base,
                    LineCursor &line, MarkCursor &mark);

  // Moves the oldest pages in memory out, to disk or by dropping them, until the limit holds.
  void keepWithinLimit();
  int moveToDisk(Page &page);
  void dropOldest(std::size_t first);
  void renumberFrom(std::size_t first);

  std::vector<Page> pages_;
  std::size_t memoryLimit_ = kDefaultMemoryLimit;
  std::size_t inMemory_ = 0, onDisk_ = 0;
  std::size_t firstInMemory_ = 0; // pages before it are on disk or dropped
  platform::SpillFile spill_;
  int spillError_ = 0; // once the disk refused, pages are dropped instead
  qsizetype droppedBytes_ = 0;
  Drop drop_;
};
