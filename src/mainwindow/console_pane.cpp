#include "console_pane.h"

#include "core/ansi_text.h"

#include "platform/console_pipe.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int kMargin = 3;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs;

} // namespace

ConsolePane::ConsolePane(QWidget *parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  clearAll();
}

void ConsolePane::appendEntry(QString const &entry) {
  QScrollBar *bar = verticalScrollBar();
  // Follow the output only when the user has not scrolled up to read something.
  bool followEnd = bar->value() >= bar->maximum();
  static QString const lineEnd = QString::fromLatin1(platform::kLineEnd.data(), qsizetype(platform::kLineEnd.size()));
  QStringView pieces[] = {entry, lineEnd};
  for (QStringView text : pieces) {
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      QChar c = text[i];
      if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
        continue;
      appendShown(text.mid(runStart, i - runStart));
      runStart = i + 1;
      if (pendingCr_) {
        pendingCr_ = false;
        if (c == QLatin1Char('\n')) {
          differences_.back().kind = Difference::CrLf;
          continue;
        }
      }
      if (c == QLatin1Char('\r')) {
        differences_.push_back({shownLength_, Difference::LoneCr});
        pendingCr_ = true;
      }
      breakLine();
    }
    appendShown(text.mid(runStart));
  }
  updateScrollBars();
  if (followEnd)
    bar->setValue(bar->maximum());
  viewport()->update();
}

void ConsolePane::appendShown(QStringView text) {
  if (text.isEmpty())
    return;
  pendingCr_ = false;
  while (!text.isEmpty()) {
    qsizetype lineLength = pages_.back().size() - lines_.back().offset;
    // A line of megabytes would be painted as one: break it for display only.
    if (lineLength >= kDisplayLineMax) {
      differences_.push_back({shownLength_, Difference::AddedBreak});
      breakLine();
      lineLength = 0;
    }
    qsizetype take = std::min(text.size(), kDisplayLineMax - lineLength);
    if (take < text.size() && text[take - 1].isHighSurrogate())
      ++take; // keep a surrogate pair on one line
    pages_.back().append(text.left(take));
    shownLength_ += take;
    longestLine_ = std::max(longestLine_, lineLength + take);
    text = text.mid(take);
  }
}

void ConsolePane::breakLine() {
  pages_.back().append(QLatin1Char('\n'));
  ++shownLength_;
  if (pages_.back().size() >= kPageChars) {
    pages_.emplace_back();
    // A line never spans two pages, and a page never grows past this: no page is ever copied.
    pages_.back().reserve(kPageChars + kDisplayLineMax + 2);
  }
  lines_.push_back({int(pages_.size()) - 1, int(pages_.back().size())});
}

void ConsolePane::clearAll() {
  pages_.clear();
  pages_.emplace_back();
  pages_.back().reserve(kPageChars + kDisplayLineMax + 2);
  lines_.assign(1, {0, 0});
  differences_.clear();
  shownLength_ = 0;
  longestLine_ = 0;
  pendingCr_ = false;
  anchor_ = cursor_ = {};
  updateScrollBars();
  viewport()->update();
}

QStringView ConsolePane::lineText(qsizetype line) const {
  LineStart start = lines_[std::size_t(line)];
  QString const &page = pages_[std::size_t(start.page)];
  qsizetype end = page.size();
  if (line + 1 < lineCount()) {
    LineStart next = lines_[std::size_t(line + 1)];
    end = (next.page == start.page ? next.offset : page.size()) - 1; // without the break
  }
  return QStringView(page).mid(start.offset, end - start.offset);
}

QString ConsolePane::wholeText(qsizetype fromShown) const {
  fromShown = std::clamp<qsizetype>(fromShown, 0, shownLength_);
  QString text;
  text.reserve(shownLength_ - fromShown + qsizetype(differences_.size()));
  auto difference = std::lower_bound(differences_.begin(), differences_.end(), fromShown,
                                     [](Difference const &d, qsizetype at) { return d.position < at; });
  qsizetype pageStart = 0;
  for (QString const &page : pages_) {
    if (pageStart + page.size() <= fromShown) {
      pageStart += page.size();
      continue;
    }
    qsizetype from = std::max<qsizetype>(0, fromShown - pageStart);
    for (; difference != differences_.end() && difference->position < pageStart + page.size(); ++difference) {
      qsizetype at = difference->position - pageStart;
      text += QStringView(page).mid(from, at - from);
      if (difference->kind == Difference::CrLf)
        text += QLatin1String("\r\n");
      else if (difference->kind == Difference::LoneCr)
        text += QLatin1Char('\r');
      from = at + 1; // the break shown in its place
    }
    text += QStringView(page).mid(from);
    pageStart += page.size();
  }
  return text;
}

QString ConsolePane::saveToFile(QString const &fileName) const {
  std::string bytes = toAnsi(wholeText());
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return file.errorString();
  if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
    return file.errorString();
  file.close();
  return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

QString ConsolePane::selectedText() const {
  Place from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
  QString text;
  for (qsizetype line = from.line; line <= to.line && line < lineCount(); ++line) {
    QStringView shown = lineText(line);
    qsizetype start = line == from.line ? from.column : 0;
    qsizetype end = line == to.line ? to.column : shown.size();
    text += shown.mid(start, end - start);
    if (line != to.line)
      text += QLatin1Char('\n');
  }
  return text;
}

int ConsolePane::lineHeight() const { return fontMetrics().lineSpacing(); }

int ConsolePane::columnX(QStringView line, qsizetype column) const {
  return fontMetrics().size(kTextFlags, line.left(column).toString()).width();
}

void ConsolePane::updateScrollBars() {
  int rows = std::max(1, viewport()->height() / lineHeight());
  verticalScrollBar()->setPageStep(rows);
  verticalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setRange(0, int(std::max<qsizetype>(0, lineCount() - rows)));
  // Measuring every line would cost a text layout each; the widest line is estimated instead.
  int width = int(std::min<qsizetype>(longestLine_ * fontMetrics().averageCharWidth() * 5 / 4, 1 << 24));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
  horizontalScrollBar()->setRange(0, std::max(0, width + 2 * kMargin - viewport()->width()));
}

void ConsolePane::paintEvent(QPaintEvent *) {
  QPainter painter(viewport());
  int const height = lineHeight();
  int const x = kMargin - horizontalScrollBar()->value();
  qsizetype const first = verticalScrollBar()->value();
  qsizetype const last = std::min(lineCount(), first + viewport()->height() / height + 2);
  Place const from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
  QPalette const &colours = palette();
  for (qsizetype line = first; line < last; ++line) {
    QStringView shown = lineText(line);
    QRect row(x, int(line - first) * height, 1 << 24, height);
    if (from == to || line < from.line || line > to.line) {
      painter.setPen(colours.color(QPalette::Text));
      painter.drawText(row, kTextFlags, shown.toString());
      continue;
    }
    // The selected part of the line in the highlight colours, between the plain parts.
    qsizetype start = line == from.line ? std::min(from.column, shown.size()) : 0;
    qsizetype end = line == to.line ? std::min(to.column, shown.size()) : shown.size();
    int startX = columnX(shown, start), endX = columnX(shown, end);
    int extra = line == to.line ? 0 : fontMetrics().averageCharWidth();
    painter.fillRect(QRect(x + startX, row.top(), endX - startX + extra, height), colours.highlight());
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(row, kTextFlags, shown.left(start).toString());
    painter.drawText(row.adjusted(endX, 0, 0, 0), kTextFlags, shown.mid(end).toString());
    painter.setPen(colours.color(QPalette::HighlightedText));
    painter.drawText(row.adjusted(startX, 0, 0, 0), kTextFlags, shown.mid(start, end - start).toString());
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
  QStringView shown = lineText(line);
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
  viewport()->update();
}

void ConsolePane::mouseMoveEvent(QMouseEvent *event) {
  if (!(event->buttons() & Qt::LeftButton))
    return;
  cursor_ = placeAt(event->position().toPoint());
  viewport()->update();
}

void ConsolePane::mouseDoubleClickEvent(QMouseEvent *event) {
  Place at = placeAt(event->position().toPoint());
  anchor_ = {at.line, 0};
  cursor_ = {at.line, lineText(at.line).size()};
  viewport()->update();
}

void ConsolePane::keyPressEvent(QKeyEvent *event) {
  QScrollBar *bar = verticalScrollBar();
  if (event->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(selectedText());
  } else if (event->matches(QKeySequence::SelectAll)) {
    anchor_ = {};
    cursor_ = {lineCount() - 1, lineText(lineCount() - 1).size()};
    viewport()->update();
  } else if (event->matches(QKeySequence::MoveToStartOfDocument)) {
    bar->setValue(0);
  } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
    bar->setValue(bar->maximum());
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
