/*
 * Exposes the console pane to assistive tools as read-only, multi-line text. It answers Qt's
 * text-interface questions from the pane's PaneText, caret and selection rather than from one
 * string of the whole log. A factory, installed once per process, builds an instance when Qt asks
 * for an interface for a ConsolePane widget. Offsets in the interface count characters and are
 * turned into bytes with byteAtChar before text is read. unitAt finds the line, paragraph,
 * character, word or sentence around an offset, and textAtOffset, textBeforeOffset and
 * textAfterOffset all go through it and answer.
 */
#include "console_pane_accessible.h"

#include "console_pane.h"

#include <QTextBoundaryFinder>

#include <mutex>

namespace {

QAccessibleInterface *makeInterface(QString const &className, QObject *object) {
  // The isWidgetType check guards the static_cast, since QAccessibleWidget needs a widget;
  // returning null leaves any other class to Qt's other factories and its defaults.
  if (className == QLatin1String("ConsolePane") && object && object->isWidgetType())
    return new ConsolePaneAccessible(static_cast<ConsolePane *>(object));
  return nullptr;
}

} // namespace

void installConsolePaneAccessibility() {
  static std::once_flag installed;
  // call_once keeps repeated or concurrent calls from adding the factory to Qt more than once.
  std::call_once(installed, [] { QAccessible::installFactory(makeInterface); });
}

ConsolePaneAccessible::ConsolePaneAccessible(ConsolePane *pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

ConsolePane *ConsolePaneAccessible::pane() const { return static_cast<ConsolePane *>(widget()); }

void *ConsolePaneAccessible::interface_cast(QAccessible::InterfaceType type) {
  // Only the text interface is added here; every other interface type goes to QAccessibleWidget.
  if (type == QAccessible::TextInterface)
    return static_cast<QAccessibleTextInterface *>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ConsolePaneAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  // The role is EditableText, but the state marks the text read-only and not editable, so tools
  // may select and move through it but not change it.
  state.readOnly = true;
  state.editable = false;
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

QString ConsolePaneAccessible::text(QAccessible::Text type) const {
  // No Value: the whole log in one string would be megabytes for a question about a name.
  if (type == QAccessible::Value)
    return QString();
  return QAccessibleWidget::text(type);
}

void ConsolePaneAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const {
  *startOffset = *endOffset = 0;
  // Both offsets are zeroed first, so any index but 0, or an empty selection, yields 0, 0. The
  // pane keeps anchor and caret in either order, and min and max give start <= end.
  if (selectionIndex != 0 || selectionCount() == 0)
    return;
  *startOffset = int(std::min(pane()->selectionAnchor(), pane()->caretPosition()));
  *endOffset = int(std::max(pane()->selectionAnchor(), pane()->caretPosition()));
}

int ConsolePaneAccessible::selectionCount() const {
  // There is at most one selection: the span between anchor and caret, and only when they differ.
  return pane()->selectionAnchor() != pane()->caretPosition() ? 1 : 0;
}

void ConsolePaneAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void ConsolePaneAccessible::removeSelection(int selectionIndex) {
  // Collapses the selection onto the caret, so the caret does not move.
  if (selectionIndex == 0)
    pane()->setSelection(pane()->caretPosition(), pane()->caretPosition());
}

void ConsolePaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex == 0)
    pane()->setSelection(startOffset, endOffset);
}

int ConsolePaneAccessible::cursorPosition() const { return int(pane()->caretPosition()); }

void ConsolePaneAccessible::setCursorPosition(int position) {
  // Moving the cursor also drops any selection and scrolls so the new position is in view.
  pane()->setSelection(position, position);
  pane()->scrollToOffset(position);
}

QString ConsolePaneAccessible::text(int startOffset, int endOffset) const {
  PaneText const &text = pane()->text();
  // An end below the start is raised to the start, giving empty text rather than a reversed range.
  // For example, text(10, 4) reads from character 10 to character 10.
  return text.shownText(text.byteAtChar(startOffset), text.byteAtChar(std::max(startOffset, endOffset)));
}

int ConsolePaneAccessible::characterCount() const { return int(pane()->text().charCount()); }

ConsolePaneAccessible::Span ConsolePaneAccessible::lineAt(qsizetype offset) const {
  PaneText const &text = pane()->text();
  qsizetype line = text.lineAtChar(offset);
  qsizetype start = text.lineStartChar(line);
  // A line's span takes in its trailing break, if any. A line starting at character 20 with "abc"
  // and a break gives {20, 24}; without a break it gives {20, 23}.
  return {start, start + text.lineText(line).size() + (text.lineEndsWithBreak(line) ? 1 : 0)};
}

ConsolePaneAccessible::Span ConsolePaneAccessible::paragraphAt(qsizetype offset) const {
  // The display lines between two line breaks.
  PaneText const &text = pane()->text();
  qsizetype first = text.lineAtChar(offset), last = first;
  while (first > 0 && !text.lineEndsWithBreak(first - 1))
    --first;
  while (last + 1 < text.lineCount() && !text.lineEndsWithBreak(last))
    ++last;
  qsizetype start = text.lineStartChar(first);
  qsizetype end = text.lineStartChar(last) + text.lineText(last).size() + (text.lineEndsWithBreak(last) ? 1 : 0);
  return {start, end};
}

ConsolePaneAccessible::Span ConsolePaneAccessible::unitAt(qsizetype offset, QAccessible::TextBoundaryType type) const {
  qsizetype const count = pane()->text().charCount();
  // An offset equal to count is allowed, so a caret after the last character can be asked about;
  // anything outside gives the empty span {0, 0}.
  if (offset < 0 || offset > count)
    return {};
  switch (type) {
  case QAccessible::NoBoundary:
    return {0, count};
  case QAccessible::LineBoundary:
    return lineAt(offset);
  case QAccessible::ParagraphBoundary:
    return paragraphAt(offset);
  case QAccessible::CharBoundary: {
    // At the end of the text there is no character, only an empty span there.
    if (offset == count)
      return {count, count};
    QString two = text(int(offset), int(std::min(count, offset + 2)));
    // A surrogate pair is one character spanning two offsets, so it is never split; at most two
    // code units are read.
    return {offset, offset + (two.size() == 2 && two[0].isHighSurrogate() && two[1].isLowSurrogate() ? 2 : 1)};
  }
  case QAccessible::WordBoundary:
  case QAccessible::SentenceBoundary:
    break;
  }
  // Words and sentences within the line, found as Qt's own text controls find them.
  Span line = lineAt(offset);
  QString lineText = text(int(line.start), int(line.end));
  QTextBoundaryFinder boundary(
      type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence, lineText);
  qsizetype const local = offset - line.start;
  // Only an offset past the line's last character, such as the very end of the text, gets here; it
  // yields an empty span at the offset.
  if (local >= lineText.size())
    return {offset, offset};
  boundary.setPosition(local);
  auto isEdge = [&] {
    return boundary.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
  };
  // Steps back until a boundary that starts or ends a word or sentence, or until position 0. In
  // "foo  bar", offset 4 stops at 3, the end of "foo".
  while (!isEdge() && boundary.toPreviousBoundary() > 0) {
  }
  qsizetype const start = std::max<qsizetype>(0, boundary.position());
  // Moves the finder to the clamped start, so the forward scan begins there even if the backward
  // walk ran off the line's beginning.
  boundary.setPosition(start);
  qsizetype end = lineText.size();
  // The next start or end edge closes the unit; if none comes before the line's end, the line's
  // end does. Offset 4 in "foo  bar" thus gives {3, 5}, the spaces.
  for (qsizetype next = boundary.toNextBoundary(); next > 0 && next < lineText.size();
       next = boundary.toNextBoundary()) {
    if (isEdge()) {
      end = next;
      break;
    }
  }
  return {line.start + start, line.start + end};
}

QString ConsolePaneAccessible::answer(Span span, int *startOffset, int *endOffset) const {
  *startOffset = int(span.start);
  *endOffset = int(span.end);
  // The offsets are written even for an empty span; only a non-empty span reads text.
  return span.end > span.start ? text(int(span.start), int(span.end)) : QString();
}

QString ConsolePaneAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                            int *endOffset) const {
  return answer(unitAt(offset, boundaryType), startOffset, endOffset);
}

QString ConsolePaneAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                int *startOffset, int *endOffset) const {
  Span at = unitAt(offset, boundaryType);
  // The unit before is the one holding the character just before this unit's start; at start 0
  // there is none, and the answer is {0, 0}.
  return answer(at.start > 0 ? unitAt(at.start - 1, boundaryType) : Span{}, startOffset, endOffset);
}

QString ConsolePaneAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                               int *endOffset) const {
  Span at = unitAt(offset, boundaryType);
  qsizetype count = pane()->text().charCount();
  // The unit after is the one beginning at this unit's end; at the end of the text the answer is
  // an empty span at count.
  return answer(at.end < count ? unitAt(at.end, boundaryType) : Span{count, count}, startOffset, endOffset);
}

QRect ConsolePaneAccessible::characterRect(int offset) const {
  QRect inViewport = pane()->characterRect(offset);
  // The pane gives viewport coordinates; the interface expects screen coordinates, so the corner
  // is mapped to global.
  return QRect(pane()->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

int ConsolePaneAccessible::offsetAtPoint(QPoint const &point) const {
  QPoint inViewport = pane()->viewport()->mapFromGlobal(point);
  // A point outside the visible viewport gives -1 instead of an offset in hidden text.
  if (!pane()->viewport()->rect().contains(inViewport))
    return -1;
  return int(pane()->offsetAt(inViewport));
}

// Only the start is brought into view.
void ConsolePaneAccessible::scrollToSubstring(int startIndex, int) { pane()->scrollToOffset(startIndex); }

QString ConsolePaneAccessible::attributes(int, int *startOffset, int *endOffset) const {
  // One plain text without attributes from start to end.
  *startOffset = 0;
  *endOffset = characterCount();
  return QString();
}
