// What the status bar says while the console's interpreter runs a command: which command line,
// and for how long, worked out from the processes it runs and the lines it was sent.
#pragma once

#include "platform/process_table.h"

#include <QString>

#include <chrono>
#include <deque>
#include <utility>
#include <vector>

namespace console {

// The last lines sent to the interpreter with the moment each went out, so that a running process
// can be named by the line that started it. User-interface thread only.
class SentLines {
public:
  using Clock = std::chrono::steady_clock;

  void add(QString line, Clock::time_point at);

  // The last line sent no later than `started`, give or take kClockSlack (process start times are
  // cut to the system's clock tick); an empty string when none is known.
  QString lineBefore(Clock::time_point started) const;
  bool empty() const { return lines_.empty(); }

  static constexpr std::size_t kKept = 64;
  static constexpr std::chrono::milliseconds kClockSlack{20};

private:
  std::deque<std::pair<QString, Clock::time_point>> lines_;
};

// The process that stands for what the interpreter runs: its youngest child, which is the command
// it waits for (background jobs started before it); with no child, the oldest process left
// behind. Null when `processes` is empty.
platform::ProcessEntry const *foregroundProcess(std::vector<platform::ProcessEntry> const &processes,
                                                long interpreterId);

// "Running: <command line> · 0:42"; hours show from one hour on ("1:02:03").
QString runningStatusText(QString const &commandLine, std::chrono::milliseconds elapsed);

} // namespace console
