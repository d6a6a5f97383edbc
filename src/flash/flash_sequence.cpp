/*
 * Runs the flash sequence as a state machine driven by one repeating timer and by the device
 * link's signals. start counts the ticked rows, sends "devices" for kCheckRounds rounds, and then
 * pauseBefore and beginStep walk kFlashSteps in order. Each step sends one flash line and waits up
 * to its rounds while rule_ reads fastboot's events. A step ends in succeed, in fail, or in a
 * timeout that the host may stop at. finish makes the sequence Idle, shows the summary and emits
 * finished.
 */
#include "flash_sequence.h"

#include "core/device/device_link.h"
#include "core/text/ansi_text.h"

#include <QStringList>

// For example, target "boot" gives "flash boot " followed by the path quoted as one word.
std::string flashArguments(FlashStep const &step, std::string_view path, platform::Quoting quoting) {
  return std::string("flash ") + step.target + " " + platform::quotedWord(path, quoting);
}

FlashSequence::FlashSequence(device::DeviceLink &device, FlashHost &host, int roundMs, QObject *parent)
    : QObject(parent), device_(device), host_(host) {
  // Each timeout is one round; a dot is shown per round.
  tick_.setInterval(roundMs);
  connect(&tick_, &QTimer::timeout, this, &FlashSequence::onTick);
  connect(&device, &device::DeviceLink::writeSeen, this, &FlashSequence::onWriteSeen);
  connect(&device, &device::DeviceLink::fastbootEvent, this, &FlashSequence::onFastbootEvent);
}

void FlashSequence::send(std::string_view fastbootTail) {
  // Cleared with the rule for every line, so a write or OKAY read for the previous line cannot
  // decide the next step.
  writeSeen_ = false;
  rule_.restart();
  device_.sendFastboot(fastbootTail);
}

void FlashSequence::start() {
  if (isRunning())
    return;
  phase_ = Phase::Checking;
  round_ = 0;
  stopAsked_ = false;
  failure_.clear();
  flashed_.clear();
  int partitions = 0;
  for (std::size_t i = 0; i < kFlashSteps.size(); ++i) {
    ImageChoice image = host_.image(i);
    // Same test as beginStep, so the shares match the steps that will run with the rows as they
    // are now.
    partitions += image.ticked && !image.path.empty() ? 1 : 0;
  }
  progress_.start(partitions);
  sequenceClock_.start();
  show();
  host_.setProgress(QStringLiteral("checking boot "));
  // fastboot's answer is not read: these rounds only give the device time to settle.
  send("devices");
  tick_.start();
}

void FlashSequence::onTick() {
  switch (phase_) {
  case Phase::Checking:
    host_.appendProgress(QStringLiteral("."));
    // start sent the first "devices", so three rounds send three lines and show three dots.
    if (++round_ < kCheckRounds) {
      send("devices");
      return;
    }
    host_.appendProgress(QStringLiteral(" done !"));
    // writeSeen_ was cleared by the last send, so step 0 waits one Pausing round.
    pauseBefore(0);
    return;
  case Phase::Pausing:
    beginStep(step_);
    return;
  case Phase::Writing:
    host_.appendProgress(QStringLiteral("."));
    if (waiting_) {
      progress_.waiting(int(waitingClock_.elapsed() / 1000));
      show();
    }
    // Boot has 10 rounds, about 10 s at the default round length.
    if (++round_ < kFlashSteps[step_].rounds)
      return;
    // Old tools print no OKAY: a write they began and did not report as failed has succeeded.
    if (writeSeen_) {
      succeed();
      return;
    }
    tick_.stop();
    // The timer is stopped first so no round ticks while the box is open; OK ends the sequence,
    // Cancel goes on to the next step.
    if (host_.stopAfterTimeout(QString::fromLatin1(kFlashSteps[step_].error) +
                               (waiting_ ? QStringLiteral("\r\nNo receiver in fastboot mode answered.") : QString()))) {
      failure_ = kFlashSteps[step_].target;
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
  // stopAsked_ is read only here, between steps, so a write under way is never cut short.
  if (step >= kFlashSteps.size() || stopAsked_) {
    finish();
    return;
  }
  step_ = step;
  // A step that has just written goes on at once; a step that timed out without a write waits a
  // round.
  if (writeSeen_) {
    beginStep(step);
    return;
  }
  phase_ = Phase::Pausing;
  tick_.start();
}

void FlashSequence::beginStep(std::size_t step) {
  ImageChoice image = host_.image(step);
  // Unticked rows are skipped without a round and without a share.
  if (!image.ticked || image.path.empty()) {
    pauseBefore(step + 1);
    return;
  }
  phase_ = Phase::Writing;
  round_ = 0;
  waiting_ = false;
  progress_.beginPartition(kFlashSteps[step].target);
  partitionClock_.start();
  show();
  host_.setProgress(QString::fromLatin1(kFlashSteps[step].progress));
  send(flashArguments(kFlashSteps[step], image.path));
  tick_.start();
}

void FlashSequence::onWriteSeen() {
  // A write seen during a pause starts the step without waiting out the round.
  writeSeen_ = true;
  if (phase_ == Phase::Pausing)
    beginStep(step_);
}

void FlashSequence::onFastbootEvent(device::FastbootEvent const &event) {
  // Output read outside a write, such as the answers to "devices", is ignored.
  if (phase_ != Phase::Writing)
    return;
  FlashStepRule::Verdict verdict = rule_.take(event);
  // The waiting clock starts at the first Waiting; any other event ends the waiting.
  if (event.kind == device::FastbootEvent::Kind::Waiting && !waiting_) {
    waiting_ = true;
    waitingClock_.start();
    progress_.waiting(0);
    show();
  } else if (event.kind != device::FastbootEvent::Kind::Waiting) {
    waiting_ = false;
  }
  if (progress_.take(event))
    show();
  if (verdict == FlashStepRule::Verdict::Pending)
    return;
  // The round under way counts, as every round shows one dot.
  host_.appendProgress(QStringLiteral("."));
  if (verdict == FlashStepRule::Verdict::Failed)
    fail(event.reason);
  else
    succeed();
}

void FlashSequence::succeed() {
  host_.appendProgress(QStringLiteral(" done !"));
  progress_.endPartition();
  // 3200 ms is stored as 3.2 s.
  flashed_.emplace_back(kFlashSteps[step_].target, double(partitionClock_.elapsed()) / 1000.0);
  show();
  pauseBefore(step_ + 1);
}

void FlashSequence::stopAfterThisPartition() {
  if (isRunning())
    stopAsked_ = true;
}

void FlashSequence::show() { host_.showProgress(progress_.percent(), QString::fromUtf8(progress_.words().c_str())); }

// "Flashed boot (3.2 s), system (41.0 s); total 48.5 s", with why it ended early.
QString FlashSequence::summary() const {
  QStringList parts;
  for (auto const &[partition, seconds] : flashed_)
    parts << QStringLiteral("%1 (%2 s)").arg(QString::fromStdString(partition)).arg(seconds, 0, 'f', 1);
  QString text =
      parts.isEmpty() ? QStringLiteral("Nothing was flashed") : QStringLiteral("Flashed ") + parts.join(", ");
  // The total runs from start, checking rounds included.
  text += QStringLiteral("; total %1 s").arg(double(sequenceClock_.elapsed()) / 1000.0, 0, 'f', 1);
  if (!failure_.empty())
    text = QStringLiteral("Stopped at %1. ").arg(QString::fromStdString(failure_)) + text;
  else if (stopAsked_)
    text = QStringLiteral("Stopped after this partition. ") + text;
  return text;
}

void FlashSequence::fail(std::string const &reason) {
  tick_.stop();
  failure_ = kFlashSteps[step_].target;
  QString why = text::fromAnsi(reason);
  host_.appendProgress(QStringLiteral(" failed: ") + why);
  host_.reportFailure(QString::fromLatin1(kFlashSteps[step_].error) + QStringLiteral("\r\n") + why);
  finish();
}

void FlashSequence::finish() {
  // Stopped again because finish is also reached from pauseBefore without fail.
  tick_.stop();
  phase_ = Phase::Idle;
  host_.showProgress(progress_.percent(), summary());
  emit finished();
}
