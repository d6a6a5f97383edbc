/*
 * Names what the interpreter is running and formats it for the status bar: SentLines keeps recent
 * lines with their send times, foregroundProcess picks the process that stands for the command,
 * and lineBefore maps a start time back to the line sent just before it.
 */
#include "running_command.h"

#include <algorithm>

namespace console {

void SentLines::add(QString line, Clock::time_point at) {
  lines_.emplace_back(std::move(line), at);
  // Only the newest kKept (64) lines are kept; the oldest goes first.
  if (lines_.size() > kKept)
    lines_.pop_front();
}

QString SentLines::lineBefore(Clock::time_point started) const {
  // Searched newest first, so with lines sent at 100 ms and 200 ms and a start at 190 ms, the 200
  // ms line wins (200 <= 190 + 20).
  for (auto line = lines_.rbegin(); line != lines_.rend(); ++line)
    if (line->second <= started + kClockSlack)
      return line->first;
  return {};
}

platform::ProcessEntry const *foregroundProcess(std::vector<platform::ProcessEntry> const &processes,
                                                long interpreterId) {
  platform::ProcessEntry const *youngestChild = nullptr;
  platform::ProcessEntry const *oldest = nullptr;
  for (platform::ProcessEntry const &process : processes) {
    // Strict comparison: among children with equal start times, the first one listed is kept.
    if (process.parentId == interpreterId && (!youngestChild || process.started > youngestChild->started))
      youngestChild = &process;
    if (!oldest || process.started < oldest->started)
      oldest = &process;
  }
  return youngestChild ? youngestChild : oldest;
}

QString runningStatusText(QString const &commandLine, std::chrono::milliseconds elapsed) {
  // Negative elapsed clamps to zero; 3723000 ms gives "1:02:03", 42000 ms gives "0:42".
  long long seconds = std::max<long long>(0, elapsed.count() / 1000);
  long long hours = seconds / 3600;
  long long minutes = seconds / 60 % 60;
  QString clock = hours > 0 ? QStringLiteral("%1:%2:").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'))
                            : QStringLiteral("%1:").arg(minutes);
  clock += QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("Running: %1 \u00b7 %2").arg(commandLine, clock);
}

} // namespace console
