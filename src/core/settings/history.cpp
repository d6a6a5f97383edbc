#include "history.h"

#include <algorithm>

namespace settings {

void pushHistoryEntry(History &history, std::string const &text) {
  // Every equal entry goes and the rest close up towards the front, so that no copy stays behind
  // even when a hand-edited file holds two in a row; for an empty text that closes the free places.
  auto kept = std::remove(history.begin(), history.end(), text);
  std::fill(kept, history.end(), std::string());
  std::move_backward(history.begin(), history.end() - 1, history.end());
  history.front() = text;
}

std::vector<std::string> shownEntries(History const &history) {
  std::vector<std::string> shown;
  for (std::string const &entry : history)
    if (!entry.empty())
      shown.push_back(entry);
  return shown;
}

} // namespace settings
