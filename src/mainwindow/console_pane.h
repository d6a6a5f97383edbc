// The console output pane: a read-only text view that only ever grows at its end, until cleared.
//
// The text is kept as UTF-8 in pages with an index of its display lines (PaneText), and only the
// lines in sight are decoded and painted, so appending costs about a copy of the text and the
// window never waits on a layout of the whole log. The view shows the text with its line breaks
// made plain (CR LF and a lone CR become one break, and lines of many thousand characters are
// broken for display); wholeText() and the dump give back the text exactly as it was appended.
// Lines can be selected with the mouse (Ctrl+A: all) and copied with Ctrl+C; the context menu
// offers copying, finding, clearing and whether the view follows new output. Screen readers see
// it through ConsolePaneAccessible.
#pragma once

#include "pane_text.h"
#include "text_search.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <memory>

class QAction;
class QMenu;

class ConsolePane : public QAbstractScrollArea {
  Q_OBJECT

public:
  explicit ConsolePane(QWidget *parent = nullptr);

  // Adds `entry` and a line break after it, like adding one item to a list of lines.
  void appendEntry(QString const &entry);
  // Adds an entry made ready elsewhere (it ends with the line break already).
  void appendEntry(console::PaneEntry const &entry);
  void appendEntry(std::shared_ptr<console::PaneEntry const> const &entry);
  void clearAll();
  // How much of the text stays in memory; the rest goes to a file on disk.
  void setMemoryLimit(std::size_t bytes);

  // Screen readers hear of new text at most this often, in one event for all of it; a flood by
  // its last kInsertReportMaxChars characters.
  static constexpr int kInsertReportMs = 100;
  static constexpr qsizetype kInsertReportMaxChars = 16 * 1024;
  // Everything appended since the last clear, each entry followed by the platform's line end;
  // from the `fromShown`-th UTF-16 unit of what the view shows on, when given.
  QString wholeText(qsizetype fromShown = 0) const;
  // Writes the text as appended in the system code page, replacing the file; a failure leaves an
  // existing file whole, and a read-only one is not replaced. Returns the system's reason of a
  // failure, empty on success.
  QString saveToFile(QString const &fileName) const;

  PaneText const &text() const { return text_; }
  // What the view shows: its lines (the last one is the empty line after the last break) and
  // the number of UTF-16 units in it, breaks included.
  qsizetype lineCount() const { return text_.lineCount(); }
  QString lineText(qsizetype line) const { return text_.lineText(line); }
  qsizetype shownLength() const { return text_.charCount(); }

  // The selection and the caret (its moving end), as UTF-16 offsets in the shown text.
  QString selectedText() const;
  qsizetype selectionAnchor() const { return offsetOf(anchor_); }
  qsizetype caretPosition() const { return offsetOf(cursor_); }
  void setSelection(qsizetype anchor, qsizetype caret);
  // Scrolls so that the offset is in sight.
  void scrollToOffset(qsizetype offset);
  // Where a character is painted, in viewport coordinates, and the character at a point.
  QRect characterRect(qsizetype offset) const;
  qsizetype offsetAt(QPoint viewportPoint) const;

  // Matches to highlight wherever they are in sight, and the current one; none when null.
  void setHighlight(std::shared_ptr<TextMatcher const> matcher, TextRange current);

  // Whether the view moves to the end as output arrives; scrolling up stops it, End (or
  // scrolling back to the end) starts it again.
  bool followsOutput() const;
  void setFollowOutput(bool follow);

  // The context menu (Copy, Select All, Find..., Clear, Follow Output); the window may add
  // its own items. Find... (Ctrl+F) asks for the find bar through findRequested().
  QMenu *contextMenu() const { return menu_; }
  QAction *findAction() const { return find_; }
  QAction *followOutputAction() const { return follow_; }

  // The longest line shown unbroken.
  static constexpr qsizetype kDisplayLineMax = qsizetype(console::PaneEntry::kDisplayLineMax);

signals:
  void findRequested();
  // Text was added at the end, or all of it was cleared.
  void textAppended();
  void cleared();

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  // After text from byte `at` on was added: scroll bars, following, repaint, screen readers.
  void showAppended(qsizetype at, std::size_t longestLine);
  // Old text was dropped for want of disk space: gives the byte after the line in its place.
  qsizetype showDrop();
  struct Place {
    qsizetype line = 0, column = 0; // column in UTF-16 units of the display line
    auto operator<=>(Place const &) const = default;
  };

  void buildMenu();
  void updateScrollBars();
  void selectionChanged();
  void reportInsertion();
  int lineHeight() const;
  Place placeAt(QPoint point) const;
  Place placeOf(qsizetype offset) const;
  qsizetype offsetOf(Place place) const;
  int columnX(QString const &line, qsizetype column) const;
  // The highlighted matches that touch lines [first, last).
  std::vector<TextRange> matchesInSight(qsizetype first, qsizetype last) const;

  PaneText text_;
  qsizetype longestLine_ = 0;
  int dropsSeen_ = 0;
  Place anchor_, cursor_; // the selection, from anchor to cursor

  QMenu *menu_ = nullptr;
  QAction *copy_ = nullptr, *selectAll_ = nullptr, *find_ = nullptr, *clear_ = nullptr, *follow_ = nullptr;

  std::shared_ptr<TextMatcher const> highlight_;
  TextRange currentMatch_;

  QTimer insertReport_;
  qsizetype unreportedFrom_ = -1; // byte offset of the first text not yet reported
};
