#include "console_pane.h"

#include "platform/codepage.h"
#include "platform/console_pipe.h"

#include <QFile>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

ConsolePane::ConsolePane(QWidget *parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  flushTimer_.setSingleShot(true);
  flushTimer_.setInterval(0);
  connect(&flushTimer_, &QTimer::timeout, this, &ConsolePane::flushSlice);
}

void ConsolePane::appendEntry(QString const &entry) {
  pending_ += entry;
  pending_ += QLatin1String(platform::kLineEnd.data(), platform::kLineEnd.size());
  if (!flushTimer_.isActive())
    flushTimer_.start();
}

void ConsolePane::clearAll() {
  flushTimer_.stop();
  pending_.clear();
  pendingStart_ = 0;
  viewLength_ = 0;
  lineLength_ = 0;
  pendingCr_ = false;
  differences_.clear();
  clear();
}

void ConsolePane::flushSlice() {
  qsizetype end = std::min(pending_.size(), pendingStart_ + kSliceChars);
  // Never split a surrogate pair between two slices.
  if (end < pending_.size() && pending_.at(end - 1).isHighSurrogate())
    ++end;
  insertIntoView(QStringView(pending_).mid(pendingStart_, end - pendingStart_));
  pendingStart_ = end;
  if (pendingStart_ < pending_.size()) {
    flushTimer_.start();
  } else {
    pending_.clear();
    pendingStart_ = 0;
  }
}

void ConsolePane::flushAll() {
  flushTimer_.stop();
  while (!pending_.isEmpty())
    flushSlice();
}

void ConsolePane::insertIntoView(QStringView text) {
  QString shown;
  shown.reserve(text.size() + text.size() / kDisplayLineMax + 1);
  for (QChar c : text) {
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == QLatin1Char('\n')) {
        differences_.back().kind = Difference::CrLf;
        continue;
      }
    }
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      if (c == QLatin1Char('\r')) {
        differences_.push_back({viewLength_ + shown.size(), Difference::LoneCr});
        pendingCr_ = true;
      }
      shown += QLatin1Char('\n');
      lineLength_ = 0;
      continue;
    }
    // A line of megabytes would stall the layout: break it for display only.
    if (lineLength_ >= kDisplayLineMax && !c.isLowSurrogate()) {
      differences_.push_back({viewLength_ + shown.size(), Difference::AddedBreak});
      shown += QLatin1Char('\n');
      lineLength_ = 0;
    }
    shown += c;
    ++lineLength_;
  }
  if (shown.isEmpty())
    return;

  QScrollBar *bar = verticalScrollBar();
  bool atBottom = bar->value() == bar->maximum();
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(shown);
  viewLength_ += shown.size();
  // Follow the output only when the user has not scrolled up to read something.
  if (atBottom)
    bar->setValue(bar->maximum());
}

QString ConsolePane::wholeText() {
  flushAll();
  QString view = document()->toRawText();
  view.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  QString text;
  text.reserve(view.size() + qsizetype(differences_.size()));
  qsizetype from = 0;
  for (Difference const &d : differences_) {
    text += QStringView(view).mid(from, d.position - from);
    if (d.kind == Difference::CrLf)
      text += QLatin1String("\r\n");
    else if (d.kind == Difference::LoneCr)
      text += QLatin1Char('\r');
    from = d.position + 1;
  }
  text += QStringView(view).mid(from);
  return text;
}

QString ConsolePane::saveToFile(QString const &fileName) {
  std::string bytes = platform::wideToAnsi(wholeText().toStdU16String());
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return file.errorString();
  if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
    return file.errorString();
  file.close();
  return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}
