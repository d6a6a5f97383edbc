// What screen readers, magnifiers and accessibility-based test tools see of the output pane: a
// read-only, multi-line text (Qt's text interface), read line by line or whole, with its
// selection, caret and character positions. New output is announced by ConsolePane itself.
#pragma once

#include <QAccessibleWidget>

class ConsolePane;

// Makes Qt build a ConsolePaneAccessible for every ConsolePane; once per process is enough.
void installConsolePaneAccessibility();

class ConsolePaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit ConsolePaneAccessible(ConsolePane *pane);

  void *interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text type) const override;

  void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                           int *endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                          int *endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                       int *endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(QPoint const &point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
  struct Span {
    qsizetype start = 0, end = 0;
  };

  ConsolePane *pane() const;
  // The unit of the given kind that holds `offset`; the default implementations would read the
  // whole text for every question.
  Span unitAt(qsizetype offset, QAccessible::TextBoundaryType type) const;
  Span lineAt(qsizetype offset) const;
  Span paragraphAt(qsizetype offset) const;
  QString answer(Span span, int *startOffset, int *endOffset) const;
};
