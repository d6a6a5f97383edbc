#include "flash_sequence.h"

#include "platform/tool_names.h"

namespace {

// Returns false when the user chose to stop after a time-out.
bool runStep(FlashHost &host, FlashStep const &step, std::string const &path) {
  host.setProgress(step.progress);
  host.send(flashCommandLine(step, path));
  WaitResult result = WaitResult::Timeout;
  for (int round = 0; round < step.rounds; ++round) {
    // Console output reaches the event only in processEvents, so the first wait always runs out.
    result = host.waitForWriting(kWaitMilliseconds);
    host.appendProgress(".");
    if (result != WaitResult::Timeout)
      break;
    host.processEvents();
  }
  // A "writing" handled in the last round's processEvents still counts.
  if (result == WaitResult::Timeout)
    result = host.waitForWriting(0);
  if (result == WaitResult::Timeout && host.stopAfterError(step.error))
    return false;
  host.appendProgress(" done !");
  return true;
}

} // namespace

std::string quotedForInterpreter(std::string_view path, Quoting quoting) {
  char const quote = quoting == Quoting::Sh ? '\'' : '"';
  std::string word(1, quote);
  for (char c : path) {
    if (c != quote)
      word += c;
    else if (quoting == Quoting::Sh)
      word += "'\\''";
  }
  word += quote;
  return word;
}

std::string checkCommandLine() { return std::string(platform::kFastboot) + " devices"; }

std::string flashCommandLine(FlashStep const &step, std::string_view path, Quoting quoting) {
  return std::string(platform::kFastboot) + " flash " + std::string(step.target) + " " +
         quotedForInterpreter(path, quoting);
}

void runFlashSequence(FlashHost &host, std::array<ImageChoice, 3> const &images) {
  host.setProgress("checking boot ");
  std::string const check = checkCommandLine();
  // fastboot's answer is not read: these rounds only give the device time to settle.
  for (int round = 0; round < kCheckRounds; ++round) {
    host.send(check);
    host.waitForWriting(kWaitMilliseconds);
    host.processEvents();
    host.appendProgress(".");
  }
  host.appendProgress(" done !");

  for (std::size_t i = 0; i < kFlashSteps.size(); ++i) {
    // Returns at once after a successful step, whose event is still set.
    host.waitForWriting(kWaitMilliseconds);
    if (images[i].ticked && !images[i].path.empty() && !runStep(host, kFlashSteps[i], images[i].path))
      return;
  }
}
