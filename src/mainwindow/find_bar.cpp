/*
 * Incremental find over the console pane's text. restart builds a TextMatcher from the edit's text
 * and the match-case box. countSlice then counts matches in slices of kSliceBytes, rescheduled by
 * a zero-interval timer so events run between slices. While counting, it selects the first match
 * at or after anchor_, or goes round to the first match of all. findNext and findPrevious search
 * from the current match independently of counting and keep index_ in step. Positions are bytes of
 * the pane's shown text and become characters only for the pane's selection; matcher_ is shared
 * with the pane for its highlighting.
 */
#include "find_bar.h"

#include "console_pane.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>

namespace {

// Bytes searched between two events: a few milliseconds of work.
constexpr qsizetype kSliceBytes = 8 * 1024 * 1024;

} // namespace

FindBar::FindBar(ConsolePane *pane, QWidget *parent) : QWidget(parent), pane_(pane) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  auto *label = new QLabel(tr("&Find:"), this);
  edit_ = new QLineEdit(this);
  edit_->setAccessibleName(tr("Find"));
  edit_->installEventFilter(this);
  label->setBuddy(edit_);
  previous_ = new QToolButton(this);
  previous_->setText(tr("Previous"));
  previous_->setToolTip(tr("Previous match (Shift+Enter)"));
  next_ = new QToolButton(this);
  next_->setText(tr("Next"));
  next_->setToolTip(tr("Next match (Enter)"));
  matchCase_ = new QCheckBox(tr("Match &case"), this);
  status_ = new QLabel(this);
  // The width fits six-digit counts, so the bar does not shift while the numbers grow.
  status_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000 of 000000")));
  close_ = new QToolButton(this);
  close_->setText(QStringLiteral("\u00d7"));
  close_->setAccessibleName(tr("Close"));
  close_->setToolTip(tr("Close (Escape)"));
  layout->addWidget(label);
  layout->addWidget(edit_, 1);
  layout->addWidget(previous_);
  layout->addWidget(next_);
  layout->addWidget(matchCase_);
  layout->addWidget(status_);
  layout->addWidget(close_);
  // Focusing the bar puts the focus in the edit.
  setFocusProxy(edit_);
  hide();

  slice_.setInterval(0);
  connect(&slice_, &QTimer::timeout, this, &FindBar::countSlice);
  connect(edit_, &QLineEdit::textChanged, this, &FindBar::restart);
  connect(matchCase_, &QCheckBox::toggled, this, &FindBar::restart);
  connect(previous_, &QToolButton::clicked, this, &FindBar::findPrevious);
  connect(next_, &QToolButton::clicked, this, &FindBar::findNext);
  connect(close_, &QToolButton::clicked, this, &FindBar::close);
  auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &FindBar::close);
  connect(pane_, &ConsolePane::findRequested, this, &FindBar::open);
  // New output is counted as it comes; a cleared pane is searched afresh.
  connect(pane_, &ConsolePane::textAppended, this, [this] {
    // New output resumes slicing from counted_, keeping the counts so far; it does so only for a
    // non-empty search that is not already counting.
    if (matcher_ && !matcher_->isEmpty() && !counting_) {
      counting_ = true;
      slice_.start();
    }
  });
  connect(pane_, &ConsolePane::cleared, this, [this] {
    // Byte positions into the old text no longer mean anything, so the opening point and the
    // selected match are dropped before searching afresh.
    openedAt_ = 0;
    current_ = {};
    if (isVisible())
      restart();
  });
}

void FindBar::open() {
  PaneText const &text = pane_->text();
  qsizetype anchor = pane_->selectionAnchor(), caret = pane_->caretPosition();
  QString selected = pane_->selectedText();
  if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
    edit_->setText(selected);
  // A selection anchors the search at its start; otherwise it starts at the first visible line,
  // taking the scroll bar's value as a line index.
  openedAt_ = anchor != caret ? text.byteAtChar(std::min(anchor, caret))
                              : text.lineStartByte(pane_->verticalScrollBar()->value());
  bool wasVisible = isVisible();
  show();
  edit_->setFocus(Qt::ShortcutFocusReason);
  edit_->selectAll();
  // Reopening a visible bar keeps the current search; only a fresh open restarts it.
  if (!wasVisible) {
    current_ = {};
    restart();
  }
}

void FindBar::close() {
  slice_.stop();
  counting_ = false;
  matcher_.reset();
  pane_->setHighlight(nullptr, {});
  hide();
  pane_->setFocus(Qt::OtherFocusReason);
}

void FindBar::restart() {
  slice_.stop();
  // Typing on refines the search where it stands.
  anchor_ = current_.isValid() ? current_.start : openedAt_;
  matcher_ = std::make_shared<TextMatcher const>(edit_->text(), matchCase_->isChecked());
  current_ = first_ = {};
  index_ = total_ = counted_ = taken_ = 0;
  // An empty pattern neither counts nor selects.
  selectPending_ = counting_ = !matcher_->isEmpty();
  pane_->setHighlight(matcher_->isEmpty() ? nullptr : matcher_, {});
  if (matcher_->isEmpty())
    showStatus();
  else
    countSlice();
}

void FindBar::countSlice() {
  PaneText const &text = pane_->text();
  qsizetype const to = std::min(text.byteCount(), counted_ + kSliceBytes);
  // Starting at taken_ when it is past counted_ keeps a match that ran over the last slice's end
  // from being counted twice. If a match spans bytes 8388600 to 8388610, the next slice starts at
  // 8388610, not 8388608.
  forEachMatch(text, *matcher_, std::max(counted_, taken_), to, [&](TextRange match) {
    ++total_;
    taken_ = match.end;
    if (!first_.isValid())
      first_ = match;
    // Counting always starts from byte 0, so total_ is this match's exact index.
    if (selectPending_ && match.start >= anchor_) {
      selectPending_ = false;
      select(match, total_);
    }
    return true;
  });
  counted_ = to;
  if (counted_ < text.byteCount()) {
    slice_.start();
    return;
  }
  counting_ = false;
  // Nothing at or after the anchor: the search goes round to the first.
  if (selectPending_ && first_.isValid()) {
    selectPending_ = false;
    select(first_, 1);
  }
  showStatus();
}

void FindBar::select(TextRange match, qsizetype index) {
  current_ = match;
  index_ = index;
  PaneText const &text = pane_->text();
  qsizetype start = text.charAtByte(match.start);
  pane_->setSelection(start, text.charAtByte(match.end));
  pane_->scrollToOffset(start);
  pane_->setHighlight(matcher_, match);
  showStatus();
}

void FindBar::findNext() {
  if (!matcher_ || matcher_->isEmpty())
    return;
  // The search runs from the end of the current match, or from the anchor if there is none. A
  // match past the current one takes the next index; a wrap back to the start takes 1.
  TextRange match = ::findNext(pane_->text(), *matcher_, current_.isValid() ? current_.end : anchor_);
  if (!match.isValid())
    return;
  selectPending_ = false;
  select(match, current_.isValid() && match.start > current_.start ? index_ + 1 : 1);
}

void FindBar::findPrevious() {
  if (!matcher_ || matcher_->isEmpty())
    return;
  TextRange match = ::findPrevious(pane_->text(), *matcher_, current_.isValid() ? current_.start : anchor_);
  if (!match.isValid())
    return;
  selectPending_ = false;
  // Finding a match at or after the current one means the search went round to the last match. Its
  // index is total_, or 0 (unknown) while counting is still going.
  bool wrapped = !current_.isValid() || match.start >= current_.start;
  select(match, wrapped ? (isCounting() ? 0 : total_) : index_ - 1);
}

QString FindBar::status() const { return status_->text(); }

void FindBar::showStatus() {
  if (!matcher_ || matcher_->isEmpty())
    status_->clear();
  else if (isCounting())
    status_->setText(index_ > 0 ? tr("%1 of %2+").arg(index_).arg(total_) : tr("Searching..."));
  else if (total_ == 0)
    status_->setText(tr("No matches"));
  else
    status_->setText(tr("%1 of %2").arg(index_).arg(total_));
}

bool FindBar::eventFilter(QObject *watched, QEvent *event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (key->modifiers() & Qt::ShiftModifier)
        findPrevious();
      else
        findNext();
      // Enter is consumed so that it only moves between matches.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
