#include "command_control.h"

namespace platform {

std::optional<ProcessEntry> interpreterEntry(std::vector<ProcessEntry> const &table, ProcessInfo const &interpreter) {
  if (interpreter.processId == 0 || interpreterEnded(interpreter))
    return std::nullopt;
  for (ProcessEntry const &entry : table)
    if (entry.id == interpreter.processId)
      return entry;
  return std::nullopt;
}

std::vector<ProcessEntry> runningCommandProcesses(ProcessInfo const &interpreter) {
  std::vector<ProcessEntry> table = readProcessTable();
  std::optional<ProcessEntry> self = interpreterEntry(table, interpreter);
  return self ? commandProcesses(table, *self) : std::vector<ProcessEntry>{};
}

CommandStop::CommandStop(ProcessInfo const &interpreter)
    : interpreter_(interpreter), start_(std::chrono::steady_clock::now()) {
  std::vector<ProcessEntry> found = look();
  foundCommand_ = !found.empty();
  signalAll(found, Phase::Interrupt);
}

std::vector<ProcessEntry> CommandStop::look() {
  std::vector<ProcessEntry> table = readProcessTable();
  std::optional<ProcessEntry> self = interpreterEntry(table, interpreter_);
  // An interpreter that has ended leaves nothing to stop: what it ran is nobody's command now.
  known_ = self ? commandProcesses(table, *self, known_) : std::vector<ProcessEntry>{};
  return known_;
}

CommandStop::Progress CommandStop::advance() {
  std::vector<ProcessEntry> left = look();
  if (left.empty())
    return Progress::Stopped;
  auto elapsed = std::chrono::steady_clock::now() - start_;
  if (elapsed >= kGiveUpAfter)
    return Progress::Survivors;
  Phase due = elapsed >= kInterruptGrace + kTerminateGrace ? Phase::Kill
              : elapsed >= kInterruptGrace                 ? Phase::Terminate
                                                           : Phase::Interrupt;
  // Each phase reaches the processes there are when it begins; the last one also reaches every
  // process that appears after it, until none is left.
  if (due != phase_ || due == Phase::Kill) {
    phase_ = due;
    signalAll(left, due);
  }
  return Progress::Working;
}

} // namespace platform
