/*
 * Records each submitted line before signalling it, and turns text given to show() into one pane
 * chunk from the chosen pipe.
 */
#include "fake_console.h"

#include "core/console/pane_entry.h"

#include <memory>

void FakeConsole::submitLine(std::string const &line) {
  lines.push_back(line);
  emit lineSubmitted(line);
}

void FakeConsole::show(std::string const &text, int pipeIndex) {
  console::ConsoleChunk chunk;
  chunk.pipeIndex = pipeIndex;
  chunk.raw = text;
  chunk.text = std::make_shared<console::PaneEntry const>(console::makePaneEntry({text, "\n"}));
  emit chunkShown(chunk);
}
