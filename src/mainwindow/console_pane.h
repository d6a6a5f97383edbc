// The console output pane: a read-only text view that only ever grows at its end, until cleared.
//
// The text is kept as lines in large pages and only the lines in sight are painted, so appending
// costs about a copy of the text, whatever its length, and the window never waits on a layout of
// the whole log. The view shows the text with its line breaks made plain (CR LF and a lone CR
// become one break, and lines of many thousand characters are broken for display); wholeText()
// gives back the text exactly as it was appended. Lines can be selected with the mouse (Ctrl+A:
// all) and copied with Ctrl+C.
#pragma once

#include <QAbstractScrollArea>

#include <vector>

class ConsolePane : public QAbstractScrollArea {
  Q_OBJECT

public:
  explicit ConsolePane(QWidget *parent = nullptr);

  // Adds `entry` and a line break after it, like adding one item to a list of lines.
  void appendEntry(QString const &entry);
  void clearAll();
  // Everything appended since the last clear, each entry followed by the platform's line end;
  // from the `fromShown`-th character of what the view shows on, when given.
  QString wholeText(qsizetype fromShown = 0) const;
  // Writes wholeText() in the system code page, replacing the file. Returns the reason of a
  // failure, empty on success.
  QString saveToFile(QString const &fileName) const;

  // What the view shows: its lines (the last one is the empty line after the last break) and
  // the number of characters in it, breaks included.
  qsizetype lineCount() const { return qsizetype(lines_.size()); }
  QStringView lineText(qsizetype line) const;
  qsizetype shownLength() const { return shownLength_; }
  QString selectedText() const;

  // The longest line shown unbroken, and the size of one page of storage.
  static constexpr qsizetype kDisplayLineMax = 4096;
  static constexpr qsizetype kPageChars = 1024 * 1024;

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  // Where a shown line starts: its page and offset there.
  struct LineStart {
    int page;
    int offset;
  };
  // A place where the shown text differs from what was appended.
  struct Difference {
    qsizetype position; // offset in the shown text
    enum Kind : char { CrLf, LoneCr, AddedBreak } kind;
  };
  struct Place {
    qsizetype line = 0, column = 0;
    auto operator<=>(Place const &) const = default;
  };

  void appendShown(QStringView text);
  void breakLine();
  void updateScrollBars();
  int lineHeight() const;
  Place placeAt(QPoint point) const;
  int columnX(QStringView line, qsizetype column) const;

  std::vector<QString> pages_;
  std::vector<LineStart> lines_;
  std::vector<Difference> differences_;
  qsizetype shownLength_ = 0;
  qsizetype longestLine_ = 0;
  bool pendingCr_ = false; // a CR ended the last append; its LF may follow
  Place anchor_, cursor_;  // the selection, from anchor to cursor
};
