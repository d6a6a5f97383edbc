#include "console_pane.h"

#include "console_pane_accessible.h"

#include "core/text/ansi_text.h"
#include "platform/codepage.h"
#include "platform/line_end.h"
#include "platform/system_error.h"
#include "platform/whole_file.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

constexpr int kMargin = 3;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs;
// Highlighting stops after this many matches in sight (a one-letter search in a dense log).
constexpr std::size_t kMatchesInSightMax = 10000;

QColor const kMatchColour(255, 232, 120);
QColor const kCurrentMatchColour(255, 160, 60);

} // namespace

ConsolePane::ConsolePane(QWidget *parent) : QAbstractScrollArea(parent) {
  installConsolePaneAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(tr("Console output"));
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  buildMenu();
  // A scroll by the user decides whether the view follows the output: away from the end it
  // stops, back at the end it follows again. The bar has not moved yet when this is emitted.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
    QScrollBar *bar = verticalScrollBar();
    setFollowOutput(bar->sliderPosition() >= bar->maximum());
  });
  insertReport_.setSingleShot(true);
  insertReport_.setInterval(kInsertReportMs);
  connect(&insertReport_, &QTimer::timeout, this, &ConsolePane::reportInsertion);
  clearAll();
}

void ConsolePane::buildMenu() {
  menu_ = new QMenu(this);
  copy_ = menu_->addAction(tr("Copy"), this, [this] { QApplication::clipboard()->setText(selectedText()); });
  copy_->setShortcut(QKeySequence::Copy);
  selectAll_ = menu_->addAction(tr("Select All"), this, [this] { setSelection(0, text_.charCount()); });
  selectAll_->setShortcut(QKeySequence::SelectAll);
  menu_->addSeparator();
  // Added to the pane as well, so that Ctrl+F works anywhere in its window.
  find_ = new QAction(tr("Find..."), this);
  find_->setShortcut(QKeySequence::Find);
  find_->setShortcutContext(Qt::WindowShortcut);
  connect(find_, &QAction::triggered, this, &ConsolePane::findRequested);
  addAction(find_);
  menu_->addAction(find_);
  menu_->addSeparator();
  clear_ = menu_->addAction(tr("Clear"), this, &ConsolePane::clearAll);
  menu_->addSeparator();
  follow_ = menu_->addAction(tr("Follow Output"));
  follow_->setCheckable(true);
  follow_->setChecked(true);
  connect(follow_, &QAction::triggered, this, &ConsolePane::setFollowOutput);
}

bool ConsolePane::followsOutput() const { return follow_->isChecked(); }

void ConsolePane::setFollowOutput(bool follow) {
  follow_->setChecked(follow);
  if (follow)
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ConsolePane::appendEntry(QString const &entry) {
  QByteArray utf8 = entry.toUtf8();
  appendEntry(
      console::makePaneEntry({std::string_view(utf8.constData(), std::size_t(utf8.size())), platform::kLineEnd}));
}

void ConsolePane::appendEntry(console::PaneEntry const &entry) {
  qsizetype const at = text_.byteCount();
  text_.append(entry);
  showAppended(at, entry.longestLine);
}

void ConsolePane::appendEntry(std::shared_ptr<console::PaneEntry const> const &entry) {
  qsizetype const at = text_.byteCount();
  text_.append(entry);
  showAppended(at, entry->longestLine);
}

void ConsolePane::setMemoryLimit(std::size_t bytes) {
  text_.setMemoryLimit(bytes);
  if (text_.lastDrop().count != dropsSeen_)
    showAppended(showDrop(), 0);
}

qsizetype ConsolePane::showDrop() {
  PaneText::Drop const &drop = text_.lastDrop();
  dropsSeen_ = drop.count;
  // The lines after the drop moved: the selection, which pointed into them, starts afresh.
  anchor_ = cursor_ = {};
  qsizetype const after = text_.byteAtChar(drop.atChar + drop.line.size());
  if (unreportedFrom_ >= 0)
    unreportedFrom_ = after;
  if (QAccessible::isActive()) {
    // Only the start of what went is told: it is of no use to a reader, and hundreds of
    // megabytes of it would stall the accessibility bus.
    QAccessibleTextRemoveEvent removed(this, int(drop.atChar),
                                       QString(std::min(drop.removedChars, kInsertReportMaxChars), QLatin1Char(' ')));
    QAccessible::updateAccessibility(&removed);
    QAccessibleTextInsertEvent inserted(this, int(drop.atChar), drop.line);
    QAccessible::updateAccessibility(&inserted);
  }
  emit cleared(); // what was found before is no longer where it was
  return after;
}

void ConsolePane::showAppended(qsizetype at, std::size_t longestLine) {
  if (text_.lastDrop().count != dropsSeen_)
    at = showDrop();
  longestLine_ = std::max(longestLine_, qsizetype(longestLine));
  updateScrollBars();
  if (followsOutput())
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
  if (QAccessible::isActive()) {
    if (unreportedFrom_ < 0)
      unreportedFrom_ = at;
    if (!insertReport_.isActive())
      insertReport_.start();
  }
  emit textAppended();
}

void ConsolePane::reportInsertion() {
  qsizetype from = unreportedFrom_;
  unreportedFrom_ = -1;
  if (from < 0 || !QAccessible::isActive())
    return;
  // A flood is announced by its end: a screen reader speaks only the last of it, and megabytes
  // carried over the accessibility bus would slow the console down to the bus's pace. The text
  // interface still gives every character.
  qsizetype const fromChar = std::max(text_.charAtByte(from), text_.charCount() - kInsertReportMaxChars);
  QAccessibleTextInsertEvent event(this, int(fromChar), text_.shownText(text_.byteAtChar(fromChar), text_.byteCount()));
  QAccessible::updateAccessibility(&event);
}

void ConsolePane::clearAll() {
  if (insertReport_.isActive()) {
    insertReport_.stop();
    reportInsertion();
  }
  qsizetype removed = text_.charCount();
  text_.clear();
  longestLine_ = 0;
  anchor_ = cursor_ = {};
  unreportedFrom_ = -1;
  updateScrollBars();
  viewport()->update();
  if (removed > 0 && QAccessible::isActive()) {
    // What was removed is of no use to a reader; its length is (Qt's text controls do the same).
    QAccessibleTextRemoveEvent event(this, 0, QString(removed, QLatin1Char(' ')));
    QAccessible::updateAccessibility(&event);
  }
  emit cleared();
}

QString ConsolePane::wholeText(qsizetype fromShown) const {
  QString text;
  text.reserve(text_.charCount() - std::clamp<qsizetype>(fromShown, 0, text_.charCount()) + 64);
  text_.visitAppended(text_.byteAtChar(fromShown), [&](std::string_view piece) {
    text += QString::fromUtf8(piece.data(), qsizetype(piece.size()));
  });
  return text;
}

QString ConsolePane::saveToFile(QString const &fileName) const {
  std::string const path = text::toAnsi(fileName);
  // A file made read-only is kept; any other is replaced without a question, as a dump always was.
  int code = platform::writeProtection(path);
  if (code == 0)
    // The old file stays whole until the new one is; piece by piece, a dump of a long log never
    // holds a second copy of it.
    code = platform::replaceWholeFile(path, [this](platform::PieceWriter const &write) {
      bool written = true;
      text_.visitAppended(0, [&](std::string_view piece) { written = written && write(platform::utf8ToAnsi(piece)); });
    });
  return code == 0 ? QString() : QString::fromStdString(platform::systemErrorText(code));
}

qsizetype ConsolePane::offsetOf(Place place) const {
  return text_.lineStartChar(place.line) + std::min(place.column, text_.lineText(place.line).size());
}

ConsolePane::Place ConsolePane::placeOf(qsizetype offset) const {
  offset = std::clamp<qsizetype>(offset, 0, text_.charCount());
  qsizetype line = text_.lineAtChar(offset);
  return {line, std::min(offset - text_.lineStartChar(line), text_.lineText(line).size())};
}

QString ConsolePane::selectedText() const {
  qsizetype from = std::min(selectionAnchor(), caretPosition()), to = std::max(selectionAnchor(), caretPosition());
  return text_.shownText(text_.byteAtChar(from), text_.byteAtChar(to));
}

void ConsolePane::setSelection(qsizetype anchor, qsizetype caret) {
  anchor_ = placeOf(anchor);
  cursor_ = placeOf(caret);
  selectionChanged();
}

void ConsolePane::selectionChanged() {
  viewport()->update();
  if (!QAccessible::isActive())
    return;
  qsizetype anchor = selectionAnchor(), caret = caretPosition();
  QAccessibleTextSelectionEvent selection(this, int(std::min(anchor, caret)), int(std::max(anchor, caret)));
  selection.setCursorPosition(int(caret));
  QAccessible::updateAccessibility(&selection);
}

void ConsolePane::scrollToOffset(qsizetype offset) {
  Place place = placeOf(offset);
  QScrollBar *bar = verticalScrollBar();
  int rows = std::max(1, viewport()->height() / lineHeight());
  if (place.line < bar->value() || place.line >= bar->value() + rows) {
    setFollowOutput(false);
    bar->setValue(int(std::max<qsizetype>(0, place.line - rows / 3)));
  }
  QScrollBar *across = horizontalScrollBar();
  int x = columnX(text_.lineText(place.line), place.column);
  if (x < across->value() || x > across->value() + viewport()->width() - 4 * kMargin)
    across->setValue(std::max(0, x - viewport()->width() / 3));
}

void ConsolePane::setHighlight(std::shared_ptr<TextMatcher const> matcher, TextRange current) {
  highlight_ = std::move(matcher);
  currentMatch_ = current;
  viewport()->update();
}

int ConsolePane::lineHeight() const { return fontMetrics().lineSpacing(); }

int ConsolePane::columnX(QString const &line, qsizetype column) const {
  return fontMetrics().size(kTextFlags, line.left(column)).width();
}

QRect ConsolePane::characterRect(qsizetype offset) const {
  Place place = placeOf(offset);
  QString line = text_.lineText(place.line);
  int left = columnX(line, place.column);
  int right = place.column < line.size() ? columnX(line, place.column + 1) : left + fontMetrics().averageCharWidth();
  int y = int(place.line - verticalScrollBar()->value()) * lineHeight();
  return QRect(kMargin - horizontalScrollBar()->value() + left, y, right - left, lineHeight());
}

qsizetype ConsolePane::offsetAt(QPoint viewportPoint) const { return offsetOf(placeAt(viewportPoint)); }

void ConsolePane::updateScrollBars() {
  int rows = std::max(1, viewport()->height() / lineHeight());
  verticalScrollBar()->setPageStep(rows);
  verticalScrollBar()->setSingleStep(1);
  QScrollBar *bar = verticalScrollBar();
  int const maximum = int(std::max<qsizetype>(0, lineCount() - rows));
  if (bar->maximum() > 0 && maximum >= bar->maximum()) {
    // A bar already shown that only grows needs no new layout of the scroll area: its range
    // signal would lay out and repaint both bars again for every chunk of a flood.
    QSignalBlocker quiet(bar);
    bar->setRange(0, maximum);
  } else {
    bar->setRange(0, maximum);
  }
  // Measuring every line would cost a text layout each; the widest line is estimated instead.
  int width = int(std::min<qsizetype>(longestLine_ * fontMetrics().averageCharWidth() * 5 / 4, 1 << 24));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
  horizontalScrollBar()->setRange(0, std::max(0, width + 2 * kMargin - viewport()->width()));
}

std::vector<TextRange> ConsolePane::matchesInSight(qsizetype first, qsizetype last) const {
  std::vector<TextRange> matches;
  if (!highlight_ || highlight_->isEmpty())
    return matches;
  // A match may begin on a line above and run into the first one in sight.
  qsizetype from = std::max<qsizetype>(0, text_.lineStartByte(first) - qsizetype(highlight_->longestMatch()));
  qsizetype to = last < lineCount() ? text_.lineStartByte(last) : text_.byteCount();
  forEachMatch(text_, *highlight_, from, to, [&](TextRange r) {
    matches.push_back(r);
    return matches.size() < kMatchesInSightMax;
  });
  return matches;
}

void ConsolePane::paintEvent(QPaintEvent *) {
  QPainter painter(viewport());
  int const height = lineHeight();
  int const x = kMargin - horizontalScrollBar()->value();
  qsizetype const first = verticalScrollBar()->value();
  qsizetype const last = std::min(lineCount(), first + viewport()->height() / height + 2);
  Place const from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
  QPalette const &colours = palette();
  std::vector<TextRange> const matches = matchesInSight(first, last);
  auto match = matches.begin();
  for (qsizetype line = first; line < last; ++line) {
    QString shown = text_.lineText(line);
    QRect row(x, int(line - first) * height, 1 << 24, height);
    // Matches behind the text; the current one in a colour of its own.
    std::string_view bytes = text_.lineBytes(line);
    qsizetype const start = text_.lineStartByte(line), end = start + qsizetype(bytes.size());
    while (match != matches.end() && match->end <= start)
      ++match;
    for (auto m = match; m != matches.end() && m->start < end; ++m) {
      auto column = [&](qsizetype at) {
        return qsizetype(
            console::utf16Length(bytes.substr(0, std::size_t(std::clamp<qsizetype>(at - start, 0, end - start)))));
      };
      int left = columnX(shown, column(m->start)), right = columnX(shown, column(m->end));
      painter.fillRect(QRect(x + left, row.top(), std::max(2, right - left), height),
                       *m == currentMatch_ ? kCurrentMatchColour : kMatchColour);
    }
    if (from == to || line < from.line || line > to.line) {
      painter.setPen(colours.color(QPalette::Text));
      painter.drawText(row, kTextFlags, shown);
      continue;
    }
    // The selected part of the line in the highlight colours, between the plain parts.
    qsizetype selStart = line == from.line ? std::min(from.column, shown.size()) : 0;
    qsizetype selEnd = line == to.line ? std::min(to.column, shown.size()) : shown.size();
    int startX = columnX(shown, selStart), endX = columnX(shown, selEnd);
    int extra = line == to.line ? 0 : fontMetrics().averageCharWidth();
    painter.fillRect(QRect(x + startX, row.top(), endX - startX + extra, height), colours.highlight());
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(row, kTextFlags, shown.left(selStart));
    painter.drawText(row.adjusted(endX, 0, 0, 0), kTextFlags, shown.mid(selEnd));
    painter.setPen(colours.color(QPalette::HighlightedText));
    painter.drawText(row.adjusted(startX, 0, 0, 0), kTextFlags, shown.mid(selStart, selEnd - selStart));
  }
}

void ConsolePane::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void ConsolePane::changeEvent(QEvent *event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange)
    updateScrollBars();
}

ConsolePane::Place ConsolePane::placeAt(QPoint point) const {
  qsizetype line = verticalScrollBar()->value() + std::max(0, point.y()) / lineHeight();
  line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
  QString shown = text_.lineText(line);
  int x = point.x() - kMargin + horizontalScrollBar()->value();
  // The last column whose left edge is left of the pointer.
  qsizetype low = 0, high = shown.size();
  while (low < high) {
    qsizetype middle = (low + high + 1) / 2;
    if (columnX(shown, middle) - (columnX(shown, middle) - columnX(shown, middle - 1)) / 2 <= x)
      low = middle;
    else
      high = middle - 1;
  }
  return {line, low};
}

void ConsolePane::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton)
    return QAbstractScrollArea::mousePressEvent(event);
  cursor_ = placeAt(event->position().toPoint());
  if (!(event->modifiers() & Qt::ShiftModifier))
    anchor_ = cursor_;
  selectionChanged();
}

void ConsolePane::mouseMoveEvent(QMouseEvent *event) {
  if (!(event->buttons() & Qt::LeftButton))
    return;
  cursor_ = placeAt(event->position().toPoint());
  selectionChanged();
}

void ConsolePane::mouseDoubleClickEvent(QMouseEvent *event) {
  Place at = placeAt(event->position().toPoint());
  anchor_ = {at.line, 0};
  cursor_ = {at.line, text_.lineText(at.line).size()};
  selectionChanged();
}

void ConsolePane::contextMenuEvent(QContextMenuEvent *event) {
  copy_->setEnabled(anchor_ != cursor_);
  menu_->popup(event->globalPos());
}

void ConsolePane::keyPressEvent(QKeyEvent *event) {
  QScrollBar *bar = verticalScrollBar();
  if (event->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(selectedText());
  } else if (event->matches(QKeySequence::SelectAll)) {
    setSelection(0, text_.charCount());
  } else if (event->matches(QKeySequence::MoveToStartOfDocument) || event->key() == Qt::Key_Home) {
    setFollowOutput(false);
    bar->setValue(0);
  } else if (event->matches(QKeySequence::MoveToEndOfDocument) || event->key() == Qt::Key_End) {
    setFollowOutput(true);
  } else if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
    bar->triggerAction(event->key() == Qt::Key_PageUp ? QAbstractSlider::SliderPageStepSub
                                                      : QAbstractSlider::SliderPageStepAdd);
  } else if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    bar->triggerAction(event->key() == Qt::Key_Up ? QAbstractSlider::SliderSingleStepSub
                                                  : QAbstractSlider::SliderSingleStepAdd);
  } else {
    QAbstractScrollArea::keyPressEvent(event);
  }
}
