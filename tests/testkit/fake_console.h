// A console without an interpreter, for what talks to one through console::LineConsole (the device
// link, and the flash sequence on it): it keeps the lines it is given and shows the chunks a test
// hands it, as the real console shows what it reads.
#pragma once

#include "core/console/line_console.h"

#include <string>
#include <vector>

class FakeConsole : public console::LineConsole {
  Q_OBJECT

public:
  using LineConsole::LineConsole;

  void submitLine(std::string const &line) override;
  // Shows `text` as one chunk read from the output (pipe 0) or the error pipe (1).
  void show(std::string const &text, int pipeIndex = 0);

  std::vector<std::string> lines; // every line given, in order

signals:
  // After each line given, once it is in `lines`.
  void lineSubmitted(std::string const &line);
};
