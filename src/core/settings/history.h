// The last ten caster addresses and mountpoints confirmed, entry 0 the most recent. An empty entry
// is a free place: stored like the others, never offered in a list.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace settings {

inline constexpr int kHistorySize = 10;
using History = std::array<std::string, kHistorySize>;

// Puts `text` at the front: an equal entry (same characters and case) is taken out first, the
// oldest entry drops out of a full history. An empty text is put first like any other.
void pushHistoryEntry(History &history, std::string const &text);

// The non-empty entries, most recent first, as a list offers them.
std::vector<std::string> shownEntries(History const &history);

} // namespace settings
