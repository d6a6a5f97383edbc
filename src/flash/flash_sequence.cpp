#include "flash_sequence.h"

#include "core/ansi_text.h"
#include "core/device_link.h"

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

std::string flashArguments(FlashStep const &step, std::string_view path, Quoting quoting) {
  return std::string("flash ") + step.target + " " + quotedForInterpreter(path, quoting);
}

FlashSequence::FlashSequence(DeviceLink &device, FlashHost &host, int roundMs, QObject *parent)
    : QObject(parent), device_(device), host_(host) {
  tick_.setInterval(roundMs);
  connect(&tick_, &QTimer::timeout, this, &FlashSequence::onTick);
  connect(&device, &DeviceLink::writeSeen, this, &FlashSequence::onWriteSeen);
  connect(&device, &DeviceLink::fastbootEvent, this, &FlashSequence::onFastbootEvent);
}

void FlashSequence::send(std::string_view fastbootTail) {
  writeSeen_ = false;
  device_.sendFastboot(fastbootTail);
}

void FlashSequence::start() {
  if (isRunning())
    return;
  phase_ = Phase::Checking;
  round_ = 0;
  host_.setProgress(QStringLiteral("checking boot "));
  // fastboot's answer is not read: these rounds only give the device time to settle.
  send("devices");
  tick_.start();
}

void FlashSequence::onTick() {
  switch (phase_) {
  case Phase::Checking:
    host_.appendProgress(QStringLiteral("."));
    if (++round_ < kCheckRounds) {
      send("devices");
      return;
    }
    host_.appendProgress(QStringLiteral(" done !"));
    pauseBefore(0);
    return;
  case Phase::Pausing:
    beginStep(step_);
    return;
  case Phase::Writing:
    host_.appendProgress(QStringLiteral("."));
    if (++round_ < kFlashSteps[step_].rounds)
      return;
    // Old tools print no OKAY: a write they began and did not report as failed has succeeded.
    if (writeSeen_) {
      succeed();
      return;
    }
    tick_.stop();
    if (host_.stopAfterTimeout(QString::fromLatin1(kFlashSteps[step_].error))) {
      finish();
      return;
    }
    host_.appendProgress(QStringLiteral(" done !"));
    pauseBefore(step_ + 1);
    return;
  case Phase::Idle:
    return;
  }
}

// Each step waits a round for fastboot to settle, unless the step before has just written.
void FlashSequence::pauseBefore(std::size_t step) {
  if (step >= kFlashSteps.size()) {
    finish();
    return;
  }
  step_ = step;
  if (writeSeen_) {
    beginStep(step);
    return;
  }
  phase_ = Phase::Pausing;
  tick_.start();
}

void FlashSequence::beginStep(std::size_t step) {
  ImageChoice image = host_.image(step);
  if (!image.ticked || image.path.empty()) {
    pauseBefore(step + 1);
    return;
  }
  phase_ = Phase::Writing;
  round_ = 0;
  host_.setProgress(QString::fromLatin1(kFlashSteps[step].progress));
  send(flashArguments(kFlashSteps[step], image.path));
  tick_.start();
}

void FlashSequence::onWriteSeen() {
  writeSeen_ = true;
  if (phase_ == Phase::Pausing)
    beginStep(step_);
}

void FlashSequence::onFastbootEvent(FastbootEvent const &event) {
  if (phase_ != Phase::Writing)
    return;
  bool failed = event.kind == FastbootEvent::Kind::Failed || event.kind == FastbootEvent::Kind::Error;
  if (!failed && !(event.kind == FastbootEvent::Kind::Okay && writeSeen_))
    return;
  // The round under way counts, as every round shows one dot.
  host_.appendProgress(QStringLiteral("."));
  if (failed)
    fail(event.reason);
  else
    succeed();
}

void FlashSequence::succeed() {
  host_.appendProgress(QStringLiteral(" done !"));
  pauseBefore(step_ + 1);
}

void FlashSequence::fail(std::string const &reason) {
  tick_.stop();
  QString why = fromAnsi(reason);
  host_.appendProgress(QStringLiteral(" failed: ") + why);
  host_.reportFailure(QString::fromLatin1(kFlashSteps[step_].error) + QStringLiteral("\r\n") + why);
  finish();
}

void FlashSequence::finish() {
  tick_.stop();
  phase_ = Phase::Idle;
  emit finished();
}
