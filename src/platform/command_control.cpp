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

namespace {

// A look lists the processes first and reads each one after: a process that starts a child and
// ends in between is seen neither itself (ended) nor through its child (not listed yet). So
// "nothing runs" is believed only when a second look agrees.
std::vector<ProcessEntry> lookAtCommands(ProcessInfo const &interpreter, std::vector<ProcessEntry> const &known) {
  std::vector<ProcessEntry> found;
  for (int look = 0; look < 2 && found.empty(); ++look) {
    std::vector<ProcessEntry> table = readProcessTable();
    std::optional<ProcessEntry> self = interpreterEntry(table, interpreter);
    // An interpreter that has ended leaves nothing to stop: what it ran is nobody's command now.
    if (!self)
      break;
    found = commandProcesses(table, *self, known);
  }
  return found;
}

} // namespace

std::vector<ProcessEntry> runningCommandProcesses(ProcessInfo const &interpreter) {
  return lookAtCommands(interpreter, {});
}

CommandStop::CommandStop(ProcessInfo const &interpreter)
    : interpreter_(interpreter), start_(std::chrono::steady_clock::now()) {
  std::vector<ProcessEntry> found = look();
  foundCommand_ = !found.empty();
  signalAll(found, Phase::Interrupt);
}

std::vector<ProcessEntry> CommandStop::look() {
  known_ = lookAtCommands(interpreter_, known_);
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
