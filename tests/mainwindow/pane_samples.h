// Sample logs for the output pane's tests, and what the pane shows of them.
#pragma once

#include "mainwindow/console_pane.h"

#include <QStringList>

namespace {

// What the pane shows as one text: its lines, with a break where the text has one (a display
// break of a long line is no character).
QString shownText(ConsolePane const &pane) {
  QString text;
  for (qsizetype i = 0; i < pane.lineCount(); ++i)
    text += pane.lineText(i) + (pane.text().lineEndsWithBreak(i) ? QStringLiteral("\n") : QString());
  return text;
}

// A log of every kind of line, over more than one page of storage.
QStringList mixedLog() {
  QStringList entries;
  entries << QStringLiteral("Serial: 1, time elapse:    0.013\r\nList of devices attached\r\n");
  entries << QString::fromUtf8("Zürich Ωμέγα 東京 \xF0\x9F\x9B\xB0 tab\there\rprogress 100%\r\n\n");
  // A long line whose display break would fall inside a surrogate pair.
  entries << QString(console::PaneEntry::kDisplayLineMax - 1, QLatin1Char('y')) +
                 QString::fromUtf8("\xF0\x9F\x9B\xB0") + QString(5000, QLatin1Char('z'));
  QString many;
  for (int i = 0; many.size() < qsizetype(PaneText::kPageBytes) * 3 / 2; ++i)
    many += QStringLiteral("[%1] dmesg-like line with some words in it, %2\n").arg(i).arg(i % 3 ? "ok" : "änderung");
  entries << many << QString();
  return entries;
}

} // namespace
