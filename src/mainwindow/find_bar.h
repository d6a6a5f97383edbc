// The find bar under the output pane: search as you type, Enter / Shift+Enter for the next and
// the previous match, match case, every match in sight highlighted, "3 of 17", Escape closes.
// It opens on the pane's Find... (Ctrl+F).
//
// A long log is searched in slices between events, so typing never waits on a search through
// megabytes; output that arrives while the bar is open is counted as it comes.
#pragma once

#include "text_search.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class ConsolePane;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class FindBar : public QWidget {
  Q_OBJECT

public:
  explicit FindBar(ConsolePane *pane, QWidget *parent = nullptr);

  // Shows the bar with its text selected, to type over; the pane's selection on one line, if
  // any, becomes the text to find.
  void open();
  void close();
  void findNext();
  void findPrevious();

  // "3 of 17", "No matches", or empty while nothing is searched for.
  QString status() const;
  QLineEdit *edit() const { return edit_; }
  QCheckBox *matchCase() const { return matchCase_; }
  // The match selected in the pane, in bytes of its shown text.
  TextRange current() const { return current_; }
  // Whether matches are still being counted.
  bool isCounting() const { return counting_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void restart();
  void countSlice();
  void select(TextRange match, qsizetype index);
  void showStatus();

  ConsolePane *pane_;
  QLineEdit *edit_;
  QToolButton *previous_, *next_, *close_;
  QCheckBox *matchCase_;
  QLabel *status_;

  std::shared_ptr<TextMatcher const> matcher_;
  qsizetype openedAt_ = 0;    // byte where searching began when the bar opened
  TextRange current_, first_; // the selected match, and the first of all
  qsizetype index_ = 0;       // of the current match, from 1; 0 while not known
  qsizetype total_ = 0;       // matches counted so far
  qsizetype counted_ = 0;     // matches beginning before this byte are counted
  qsizetype taken_ = 0;       // end of the last match counted: the next may not begin before
  qsizetype anchor_ = 0;      // the first match at or after this byte is selected
  bool selectPending_ = false;
  bool counting_ = false;
  QTimer slice_;
};
