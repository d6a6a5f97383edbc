/*
 * Runs a bench of ReceiverFlash objects side by side. start() builds one per setup, and a
 * zero-interval timer then starts them one per turn of the event loop. Each receiver's output is
 * queued under its header in paneLines_ and reaches the pane as one paneText at most every
 * kPaneFlushMs. The fastboot watch is active only while some receiver isAppearing(), and every
 * list it reports goes to all receivers. Once no receiver runs and all have been started,
 * onReceiverFinished() builds the summary and emits it after the last queued output.
 */
#include "bench_flash.h"

#include "core/flash/bench_receivers.h"

#include <algorithm>
#include <utility>

BenchFlash::BenchFlash(QString fastbootProgram, int watchMs, QObject *parent)
    : QObject(parent), watch_(std::move(fastbootProgram), watchMs) {
  // After the list is passed on, the watch is checked again, since a receiver that now sees itself
  // may stop awaiting fastboot.
  connect(&watch_, &device::FastbootWatch::devicesSeen, this,
          [this](std::vector<device::adbhost::Device> const &devices) {
            for (auto const &receiver : receivers_)
              receiver->takeFastbootList(devices);
            followWatch();
          });
  connect(&watch_, &device::FastbootWatch::failed, this, &BenchFlash::paneText);
  // The pane gets the receivers' lines together, a few times a second: eight receivers ending a
  // partition at once would otherwise append dozens of entries in one turn of the event loop.
  paneFlush_.setSingleShot(true);
  paneFlush_.setInterval(kPaneFlushMs);
  connect(&paneFlush_, &QTimer::timeout, this, &BenchFlash::flushPane);
  starter_.setInterval(0);
  connect(&starter_, &QTimer::timeout, this, &BenchFlash::startNext);
}

BenchFlash::~BenchFlash() = default;

bool BenchFlash::receiversRunning() const {
  return std::any_of(receivers_.begin(), receivers_.end(), [](auto const &receiver) { return receiver->isRunning(); });
}

void BenchFlash::start(std::vector<ReceiverFlashSetup> setups) {
  if (isRunning())
    return;
  receivers_.clear();
  summary_.clear();
  running_ = true;
  clock_.start();
  for (ReceiverFlashSetup &setup : setups) {
    auto receiver = std::make_unique<ReceiverFlash>(std::move(setup));
    ReceiverFlash *flash = receiver.get();
    int const index = int(receivers_.size());
    QString const header =
        flash->name() + QStringLiteral(" (") + QString::fromStdString(flash->selector()) + QStringLiteral("):");
    connect(flash, &ReceiverFlash::output, this, [this, header](QString const &text) {
      // The header goes before every piece, not only the first, because pieces from different
      // receivers interleave. A trailing newline is dropped because join() adds one, so "done\n"
      // is stored as "done".
      paneLines_ << header << (text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text);
      if (!paneFlush_.isActive())
        paneFlush_.start();
    });
    connect(flash, &ReceiverFlash::changed, this, [this, index] { emit receiverChanged(index); });
    // Queued, so this slot runs on a later turn of the event loop, after the code that emitted
    // finished has returned.
    connect(flash, &ReceiverFlash::finished, this, &BenchFlash::onReceiverFinished, Qt::QueuedConnection);
    receivers_.push_back(std::move(receiver));
  }
  // One start per turn of the event loop: starting a process takes milliseconds, and eight at once
  // would hold the window.
  started_ = 0;
  starter_.start();
}

void BenchFlash::startNext() {
  // Reached once every receiver is started, or at once after stopAllAfterThisPartition() has set
  // started_ to the count.
  if (started_ >= receivers_.size()) {
    starter_.stop();
    return;
  }
  receivers_[started_++]->start();
  followWatch();
}

void BenchFlash::stopAllAfterThisPartition() {
  // Those not started yet flash nothing.
  started_ = receivers_.size();
  starter_.stop();
  for (auto const &receiver : receivers_)
    receiver->stopAfterThisPartition();
}

void BenchFlash::rebootFlashed() {
  for (auto const &receiver : receivers_)
    if (receiver->flashed())
      receiver->reboot();
}

void BenchFlash::flushPane() {
  // Stopping the timer here covers the call from onReceiverFinished(), so a pending timeout does
  // not flush again later.
  paneFlush_.stop();
  if (paneLines_.isEmpty())
    return;
  emit paneText(paneLines_.join(QLatin1Char('\n')));
  paneLines_.clear();
}

void BenchFlash::followWatch() {
  watch_.setActive(
      std::any_of(receivers_.begin(), receivers_.end(), [](auto const &receiver) { return receiver->isAppearing(); }));
}

void BenchFlash::onReceiverFinished() {
  followWatch();
  // The bench ends only when no receiver runs, it has not already ended, and every receiver has
  // been started. Without the last condition, one that finishes before the next is started would
  // end the bench early.
  if (receiversRunning() || !running_ || started_ < receivers_.size())
    return;
  running_ = false;
  std::vector<benchflash::Outcome> outcomes;
  for (auto const &receiver : receivers_)
    outcomes.push_back({receiver->name().toStdString(), receiver->flashed(), receiver->verdict().toStdString()});
  summary_ = QString::fromStdString(benchflash::benchSummary(outcomes, clock_.elapsed()));
  // Receivers' pending lines go out first, so the summary is the last text in the pane.
  flushPane();
  emit paneText(summary_);
  emit finished(summary_);
}
