/*
 * Turns fastboot's printed lines into events, for both the old lower-case, two-line style and
 * today's one-line style. fastbootEvents parses one line, which may still be unfinished, into
 * events in the order they appear. FastbootLineReader::take adds chunks to the current line and
 * parses it again each time it grows. It hands out only the events past the count it already gave,
 * so an event found in a growing line is not repeated when the line ends.
 */
#include "fastboot_lines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace device {

namespace {

using Kind = FastbootEvent::Kind;

FastbootEvent event(Kind kind, std::string reason = {}) {
  FastbootEvent made;
  made.kind = kind;
  made.reason = std::move(reason);
  return made;
}

constexpr std::size_t kLongestLine = 4096;

// Compares without regard to case, so "Sending " also matches the old "sending "; a text shorter
// than the word never matches.
bool startsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size())
    return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

void skipBlanks(std::string_view &text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
}

// "'boot'" at the front: the name between the quotes, or nothing while the closing quote is missing.
bool takeQuoted(std::string_view &text, std::string &name) {
  if (text.empty() || text.front() != '\'')
    return false;
  std::size_t close = text.find('\'', 1);
  if (close == std::string_view::npos)
    return false;
  name = text.substr(1, close - 1);
  text.remove_prefix(close + 1);
  return true;
}

bool takeNumber(std::string_view &text, long long &value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc())
    return false;
  text.remove_prefix(std::size_t(end - text.data()));
  return true;
}

// "2/7 " and "(262140 KB)" after a partition's name, both optional.
void takeSizes(std::string_view &text, FastbootEvent &event) {
  // Works on the copy `rest` and moves `text` on only when a whole part matched. For "2/7 (262140
  // KB)" this gives chunk 2, chunks 7 and kilobytes 262140, leaving `text` after "KB)". A lone "2"
  // without "/7" is left unread.
  skipBlanks(text);
  std::string_view rest = text;
  long long chunk = 0, chunks = 0;
  if (takeNumber(rest, chunk) && !rest.empty() && rest.front() == '/') {
    rest.remove_prefix(1);
    if (takeNumber(rest, chunks)) {
      event.chunk = int(chunk);
      event.chunks = int(chunks);
      text = rest;
      skipBlanks(text);
    }
  }
  rest = text;
  long long kilobytes = 0;
  if (!rest.empty() && rest.front() == '(') {
    rest.remove_prefix(1);
    if (takeNumber(rest, kilobytes)) {
      skipBlanks(rest);
      if (startsWithWord(rest, "KB)")) {
        event.kilobytes = kilobytes;
        text = rest.substr(3);
      }
    }
  }
}

// The reason in "FAILED (reason)", the parentheses balanced; nothing while it has not ended.
bool takeReason(std::string_view &text, bool complete, std::string &reason) {
  skipBlanks(text);
  if (text.empty() || text.front() != '(') {
    if (!complete)
      return false;
    reason = text;
    text = {};
    return true;
  }
  // Counts nesting, so "(remote: 'a (b)')" yields "remote: 'a (b)'" with the inner parentheses
  // kept. Without a closing parenthesis, the rest is taken only once the line is complete.
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
    if (depth == 0) {
      reason = text.substr(1, i - 1);
      text.remove_prefix(i + 1);
      return true;
    }
  }
  if (!complete)
    return false;
  reason = text.substr(1);
  text = {};
  return true;
}

} // namespace

std::vector<FastbootEvent> fastbootEvents(std::string_view line, bool complete) {
  std::vector<FastbootEvent> events;
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  // Device remarks are dropped whole; the check comes before blanks are skipped, so only an
  // unindented prefix counts.
  if (line.starts_with("(bootloader)"))
    return events;
  skipBlanks(line);
  if (startsWithWord(line, "< waiting for")) {
    events.push_back(event(Kind::Waiting));
    return events;
  }
  if (startsWithWord(line, "fastboot: error:")) {
    std::string_view reason = line.substr(16);
    skipBlanks(reason);
    if (complete)
      events.push_back(event(Kind::Error, std::string(reason)));
    return events;
  }
  if (startsWithWord(line, "Finished.")) {
    events.push_back(event(Kind::Finished));
    return events;
  }
  // "Sending sparse " is tried first: if "Sending " matched the sparse form, no quote would follow
  // the word and the line would give nothing.
  for (auto [word, kind] : {std::pair{std::string_view("Sending sparse "), Kind::Sending},
                            std::pair{std::string_view("Sending "), Kind::Sending},
                            std::pair{std::string_view("Writing "), Kind::Writing}}) {
    if (!startsWithWord(line, word))
      continue;
    std::string_view rest = line.substr(word.size());
    FastbootEvent announced = event(kind);
    // Until the closing quote arrives, the line gives no events at all.
    if (!takeQuoted(rest, announced.partition))
      return events;
    if (kind == Kind::Sending) {
      takeSizes(rest, announced);
      // A growing line may still be short of its sizes: wait for them or for what follows them.
      std::string_view after = rest;
      skipBlanks(after);
      bool sizesDone =
          !after.empty() && (std::isalpha(static_cast<unsigned char>(after.front())) || after.front() == '.');
      if (!complete && announced.kilobytes < 0 && !sizesDone)
        return events;
    }
    events.push_back(announced);
    line = rest;
    break;
  }
  // Old tools end the announcement with "...", today's pad it with blanks before the verdict.
  while (!line.empty() && (line.front() == '.' || line.front() == ' ' || line.front() == '\t'))
    line.remove_prefix(1);
  // The verdict follows an announcement, or stands alone on an old tool's next line: "Writing
  // 'boot' OKAY" gives Writing, then Okay.
  if (startsWithWord(line, "OKAY")) {
    events.push_back(event(Kind::Okay));
  } else if (startsWithWord(line, "FAILED")) {
    std::string_view rest = line.substr(6);
    std::string reason;
    if (takeReason(rest, complete, reason))
      events.push_back(event(Kind::Failed, reason));
  }
  return events;
}

std::vector<FastbootEvent> FastbootLineReader::take(std::string_view chunk) {
  std::vector<FastbootEvent> fresh;
  auto report = [&](bool complete) {
    std::vector<FastbootEvent> events = fastbootEvents(line_, complete);
    // Indexes below reported_ were returned for an earlier, shorter state of this line; max keeps
    // the count from falling.
    for (std::size_t i = reported_; i < events.size(); ++i)
      fresh.push_back(events[i]);
    reported_ = std::max(reported_, events.size());
  };
  while (!chunk.empty()) {
    std::size_t end = chunk.find('\n');
    // fastboot's lines are short; a flood without line ends must not grow the line without bound.
    std::string_view piece = chunk.substr(0, end);
    // Keeps at most kLongestLine bytes per line; further bytes are dropped until the line ends.
    line_ += piece.substr(0, kLongestLine - std::min(kLongestLine, line_.size()));
    if (end == std::string_view::npos)
      break;
    report(true);
    line_.clear();
    reported_ = 0;
    chunk.remove_prefix(end + 1);
  }
  // The unfinished tail is parsed with complete false, so a partial FAILED reason or a Sending
  // line still short of its sizes waits.
  if (!line_.empty())
    report(false);
  return fresh;
}

} // namespace device
