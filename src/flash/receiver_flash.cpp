/*
 * Drives one receiver through its flash. A receiver in device state first gets an adb reboot into
 * the bootloader, then a wait paced by tick_ until takeFastbootList sees it in fastboot mode. Then
 * each non-empty image gets one fastboot process: beginStep starts it, onOutput reads it, and
 * onStepEnded judges it and either starts the next step or ends. state_ only moves forward, from
 * Idle through Appearing and Flashing to Ended, and end() is the only place it reaches Ended,
 * freezing the elapsed time and emitting finished. Each process is a child of this object, and
 * what it prints reaches the pane through output().
 */
#include "receiver_flash.h"

#include "core/flash/bench_receivers.h"
#include "core/text/ansi_text.h"

#include <QProcess>

#include <utility>

// The timer only paces rounds; start(), beginStep() and the step's end start and stop it.
ReceiverFlash::ReceiverFlash(ReceiverFlashSetup setup, QObject *parent) : QObject(parent), setup_(std::move(setup)) {
  tick_.setInterval(setup_.roundMs);
  connect(&tick_, &QTimer::timeout, this, &ReceiverFlash::onTick);
}

// Each process still running is detached: no signal of it reaches this dying object, it is no
// longer deleted with it, and it deletes itself once it exits, so a write under way goes on.
ReceiverFlash::~ReceiverFlash() {
  for (QProcess *process : findChildren<QProcess *>()) {
    process->disconnect(this);
    process->setParent(nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
  }
}

// After end() the time stays at what it was then; before start() it reads 0.
qint64 ReceiverFlash::elapsedMs() const {
  if (state_ == State::Ended)
    return endedMs_;
  return clock_.isValid() ? clock_.elapsed() : 0;
}

QProcess *ReceiverFlash::run(QString const &program, QStringList const &arguments) {
  auto *process = new QProcess(this);
  process->setProgram(program);
  process->setArguments(arguments);
  process->setWorkingDirectory(setup_.workingFolder);
  // A null standard input keeps a tool that asks a question from waiting for an answer; merged
  // channels put its error text into the same readAll() as the rest.
  process->setStandardInputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::MergedChannels);
  // The command line is echoed before the start, so the pane shows it even when the program fails
  // to start.
  emit output(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
  process->start();
  return process;
}

// Only the first call does anything. The progress counts the partitions that have an image: boot
// and user given with system empty gives 2.
void ReceiverFlash::start() {
  if (state_ != State::Idle)
    return;
  int partitions = 0;
  for (std::string const &image : setup_.images)
    partitions += image.empty() ? 0 : 1;
  progress_.start(partitions);
  clock_.start();
  // Already in fastboot mode: no reboot and no wait.
  if (setup_.inFastboot) {
    beginStep(0);
    return;
  }
  state_ = State::Appearing;
  QProcess *reboot = run(setup_.adb, {QStringLiteral("-s"), QString::fromStdString(setup_.selector),
                                      QStringLiteral("reboot"), QStringLiteral("bootloader")});
  connect(reboot, &QProcess::readyRead, this,
          [this, reboot] { emit output(text::fromAnsi(reboot->readAll().toStdString())); });
  // The reboot process is not followed further: its exit, good or bad, does not end the wait; only
  // the appearMs limit or takeFastbootList does.
  connect(reboot, &QProcess::finished, reboot, &QObject::deleteLater);
  // A process that fails to start emits no finished, so it is deleted here instead.
  connect(reboot, &QProcess::errorOccurred, this, [this, reboot](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      emit output(reboot->errorString());
      reboot->deleteLater();
    }
  });
  // waitingClock_ times the wait for the receiver here; the same clock later times fastboot's own
  // waits within a step.
  waitingClock_.start();
  progress_.waiting(0);
  round_ = 0;
  tick_.start();
  show();
}

void ReceiverFlash::reboot() {
  QProcess *process =
      run(setup_.fastboot, {QStringLiteral("-s"), QString::fromStdString(setup_.selector), QStringLiteral("reboot")});
  connect(process, &QProcess::readyRead, this,
          [this, process] { emit output(text::fromAnsi(process->readAll().toStdString())); });
  connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

// Matches by the selector first, and by the USB path only when no device matches the selector.
void ReceiverFlash::takeFastbootList(std::vector<device::adbhost::Device> const &devices) {
  if (state_ != State::Appearing)
    return;
  for (device::adbhost::Device const &device : devices) {
    if (device.state == device::adbhost::DeviceState::Fastboot && benchflash::selects(setup_.selector, device)) {
      tick_.stop();
      beginStep(0);
      return;
    }
  }
  // Some receivers report another serial in their bootloader. The one that came up at the same
  // USB port is this one: it is addressed by its path from now on.
  if (setup_.usbPath.empty())
    return;
  std::string const byPath = "usb:" + setup_.usbPath;
  for (device::adbhost::Device const &device : devices) {
    if (device.state == device::adbhost::DeviceState::Fastboot && benchflash::selects(byPath, device)) {
      emit output(QStringLiteral("in fastboot mode as %1 at USB path %2")
                      .arg(QString::fromStdString(device.serial), QString::fromStdString(setup_.usbPath)));
      // From here on, later steps and reboot() address the receiver by its path.
      setup_.selector = byPath;
      tick_.stop();
      beginStep(0);
      return;
    }
  }
}

void ReceiverFlash::onTick() {
  if (state_ == State::Appearing) {
    qint64 waited = waitingClock_.elapsed();
    if (waited >= setup_.appearMs) {
      // Rounded to whole seconds: 60000 ms gives (60000 + 500) / 1000 = 60.
      end(QStringLiteral("did not appear in fastboot mode within %1 s").arg((setup_.appearMs + 500) / 1000));
      return;
    }
    progress_.waiting(int(waited / 1000));
    show();
    return;
  }
  // Outside Flashing, or between two steps, the tick has nothing to time.
  if (state_ != State::Flashing || !process_)
    return;
  if (waiting_) {
    progress_.waiting(int(waitingClock_.elapsed() / 1000));
    show();
  }
  // The rounds are fastboot's time to begin the step. Once it sends or writes, the step waits for
  // its verdict however long it takes: a bench shares the USB bus, so sending takes longer than
  // alone, and a write begun is never cut off.
  if (begun_ || ++round_ < kFlashSteps[step_].rounds)
    return;
  // With no report of sending or writing within rounds times roundMs, the step is given up. The
  // kill ends the process, and onStepEnded then reports failure_, which is no longer empty.
  tick_.stop();
  failure_ = kFlashSteps[step_].error;
  if (waiting_)
    failure_ += " No receiver in fastboot mode answered.";
  process_->kill();
}

void ReceiverFlash::beginStep(std::size_t step) {
  // Steps whose image is empty are skipped, so from index 1 with no system image it goes straight
  // to 2; past the last step the verdict is "done".
  while (step < kFlashSteps.size() && setup_.images[step].empty())
    ++step;
  if (step >= kFlashSteps.size()) {
    end(QStringLiteral("done"));
    return;
  }
  // A stop that was asked for is only honoured here, between partitions. It is checked after the
  // skipping, so when no step with an image is left, the verdict is "done" even then.
  if (stopAsked_) {
    end(lastFlashed_.empty() ? QStringLiteral("stopped before flashing")
                             : QStringLiteral("stopped after ") + QString::fromStdString(lastFlashed_));
    return;
  }
  // Each per-step field is reset, so nothing of the previous step's rounds, waiting, verdict or
  // reason carries over.
  state_ = State::Flashing;
  step_ = step;
  round_ = 0;
  waiting_ = false;
  rule_.restart();
  begun_ = false;
  stepVerdict_ = FlashStepRule::Verdict::Pending;
  failure_.clear();
  lines_ = device::FastbootLineReader();
  progress_.beginPartition(kFlashSteps[step].target);
  // No interpreter between: the path is one argument as it stands.
  process_ =
      run(setup_.fastboot, {QStringLiteral("-s"), QString::fromStdString(setup_.selector), QStringLiteral("flash"),
                            QString::fromLatin1(kFlashSteps[step].target), text::fromAnsi(setup_.images[step])});
  connect(process_, &QProcess::readyRead, this, &ReceiverFlash::onOutput);
  connect(process_, &QProcess::finished, this,
          [this](int exitCode, QProcess::ExitStatus status) { onStepEnded(exitCode, status == QProcess::CrashExit); });
  // After a failed start no finished comes, so the step is ended here. The exit is passed as -1
  // with a crash, which can never count as success, and the error string becomes the reason.
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      failure_ = process_->errorString().toStdString();
      onStepEnded(-1, true);
    }
  });
  tick_.start();
  show();
}

void ReceiverFlash::onOutput() {
  // One read can hold part of a line or several lines.
  QByteArray text = process_->readAll();
  std::string chunk(text.constData(), std::size_t(text.size()));
  // The pane gets whole lines, so that another receiver's header never cuts one.
  paneLine_ += chunk;
  // Everything up to and including the last line end goes out: "a\nb" emits "a\n" and keeps "b"
  // for the next chunk.
  if (std::size_t end = paneLine_.rfind('\n'); end != std::string::npos) {
    emit output(text::fromAnsi(paneLine_.substr(0, end + 1)));
    paneLine_.erase(0, end + 1);
  }
  bool moved = false;
  // The line reader gets the whole chunk, apart from the pane's buffer.
  for (device::FastbootEvent const &event : lines_.take(chunk)) {
    // Only the first Waiting event of a run restarts the waiting clock; any other event ends the
    // run.
    if (event.kind == device::FastbootEvent::Kind::Waiting && !waiting_) {
      waiting_ = true;
      waitingClock_.start();
      progress_.waiting(0);
      moved = true;
    } else if (event.kind != device::FastbootEvent::Kind::Waiting) {
      waiting_ = false;
    }
    begun_ = begun_ || event.kind == device::FastbootEvent::Kind::Sending ||
             event.kind == device::FastbootEvent::Kind::Writing;
    moved = progress_.take(event) || moved;
    // The first verdict that is not Pending stands. Later events still move the progress, and
    // failure_ keeps the text of the first failing event.
    if (stepVerdict_ != FlashStepRule::Verdict::Pending)
      continue;
    stepVerdict_ = rule_.take(event);
    if (stepVerdict_ == FlashStepRule::Verdict::Failed)
      failure_ = failureText(event);
  }
  if (moved)
    show();
}

void ReceiverFlash::onStepEnded(int exitCode, bool crashed) {
  // Guards against ending the same step twice.
  if (!process_)
    return;
  // Disconnected first, so that no readyRead or finished of this process arrives here again, then
  // drained by hand. onOutput still needs process_, so it runs before process_ is cleared.
  process_->disconnect(this);
  onOutput();
  // A last line without a line end is still shown.
  if (!paneLine_.empty())
    emit output(text::fromAnsi(std::exchange(paneLine_, {})));
  process_->deleteLater();
  process_ = nullptr;
  tick_.stop();
  // Old tools print no OKAY: a write they began, did not report as failed and ended well counts.
  bool succeeded = stepVerdict_ == FlashStepRule::Verdict::Succeeded ||
                   (stepVerdict_ == FlashStepRule::Verdict::Pending && rule_.writing() && exitCode == 0 && !crashed);
  if (!succeeded) {
    // Without fastboot's own reason, the step's error text and the exit code stand, e.g. "...
    // fastboot ended with exit code 1.".
    if (failure_.empty())
      failure_ =
          std::string(kFlashSteps[step_].error) + " fastboot ended with exit code " + std::to_string(exitCode) + ".";
    end(QStringLiteral("failed: ") + text::fromAnsi(failure_));
    return;
  }
  progress_.endPartition();
  // Index 2 is named "user" in the stop verdict, not by its target.
  lastFlashed_ = step_ == 2 ? "user" : kFlashSteps[step_].target;
  beginStep(step_ + 1);
}

void ReceiverFlash::stopAfterThisPartition() {
  if (state_ == State::Ended)
    return;
  stopAsked_ = true;
  // During Flashing only the flag is set; beginStep ends the run before the next partition.
  if (state_ == State::Idle || state_ == State::Appearing)
    end(QStringLiteral("stopped before flashing"));
}

// The verdict also replaces the activity, so the row shows what ended the run.
void ReceiverFlash::end(QString const &verdict) {
  tick_.stop();
  state_ = State::Ended;
  endedMs_ = clock_.isValid() ? clock_.elapsed() : 0;
  verdict_ = verdict;
  activity_ = verdict;
  show();
  emit finished();
}

void ReceiverFlash::show() {
  // While running, the activity follows the progress's words; after the end it keeps what end()
  // set.
  if (state_ != State::Ended)
    activity_ = QString::fromUtf8(progress_.words().c_str());
  // When the progress has no words yet, the step's own progress text is shown instead.
  if (activity_.isEmpty() && state_ == State::Flashing)
    activity_ = QString::fromLatin1(kFlashSteps[step_].progress).trimmed();
  emit changed();
}
