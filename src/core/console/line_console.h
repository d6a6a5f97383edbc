// What the device link needs of the console: it hands over command lines and reads every chunk
// shown. The Console is the one the program runs; tests put a fake in its place.
#pragma once

#include "core/console/console_reader.h"

#include <QObject>

#include <string>

namespace console {

class LineConsole : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Handles `line` (8-bit text in the system code page) as if typed into the command line, and
  // sends those very bytes on.
  virtual void submitLine(std::string const &line) = 0;

signals:
  // One chunk as shown: its header, then its text. Chunks come in the order they were read, and
  // none while a handler of an earlier one still runs (a message box it shows, say).
  void chunkShown(ConsoleChunk const &chunk);
};

} // namespace console
