// The console output pane: a read-only text view that only ever grows at its end, until cleared.
//
// The view shows the text with its line breaks made plain (CR LF and a lone CR become one break,
// and lines of many thousand characters are broken for display so the layout never stalls);
// wholeText() gives back the text exactly as it was appended. Appending is cheap: text is queued
// and put into the view in slices between events, so a flood never freezes the window.
#pragma once

#include <QPlainTextEdit>
#include <QTimer>

#include <vector>

class ConsolePane : public QPlainTextEdit {
  Q_OBJECT

public:
  explicit ConsolePane(QWidget *parent = nullptr);

  // Adds `entry` and a line break after it, like adding one item to a list of lines.
  void appendEntry(QString const &entry);
  void clearAll();
  // Everything appended since the last clear, each entry followed by the platform's line end.
  QString wholeText();
  // Writes wholeText() in the system code page, replacing the file. Returns the reason of a
  // failure, empty on success.
  QString saveToFile(QString const &fileName);

  // Characters put into the view per slice, and the longest line shown unbroken.
  static constexpr qsizetype kSliceChars = 64 * 1024;
  static constexpr qsizetype kDisplayLineMax = 4096;

private:
  // A place where the view's text differs from what was appended.
  struct Difference {
    qsizetype position; // offset in the view's text
    enum Kind : char { CrLf, LoneCr, AddedBreak } kind;
  };

  void flushSlice();
  void flushAll();
  void insertIntoView(QStringView text);

  QString pending_;
  qsizetype pendingStart_ = 0; // part of pending_ already shown
  qsizetype viewLength_ = 0;   // characters in the view
  qsizetype lineLength_ = 0;   // characters since the view's last break
  bool pendingCr_ = false;     // a CR ended the last slice; its LF may follow
  std::vector<Difference> differences_;
  QTimer flushTimer_;
};
