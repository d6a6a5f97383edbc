/*
 * Runs fastboot's device listing in a hidden child process on a timer while active, with at most
 * one process at a time. Its standard output becomes a device list or a problem message. Every
 * poll ends in onFinished, whether the process exited, crashed, was killed by the timeout or
 * failed to start. onFinished stops the timeout, frees process_ for the next tick, and drops the
 * answer if the watch was deactivated meanwhile.
 */
#include "fastboot_watch.h"

#include <QProcess>

#include <utility>

namespace device {

namespace {

// fastboot answers `devices` at once; one that hangs is ended so that polling goes on.
constexpr int kPollTimeoutMs = 5000;

} // namespace

FastbootWatch::FastbootWatch(QString fastbootProgram, int intervalMs, QObject *parent)
    : QObject(parent), program_(std::move(fastbootProgram)) {
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, &FastbootWatch::poll);
  timeout_.setSingleShot(true);
  timeout_.setInterval(kPollTimeoutMs);
  connect(&timeout_, &QTimer::timeout, this, [this] {
    if (process_)
      process_->kill();
  });
}

// Cuts the signals first so that the kill cannot reach onFinished during destruction, then waits
// up to one second.
FastbootWatch::~FastbootWatch() {
  if (process_) {
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(1000);
  }
}

void FastbootWatch::setActive(bool active) {
  if (active == active_)
    return;
  active_ = active;
  if (active) {
    timer_.start();
    poll();
  } else {
    timer_.stop();
  }
}

void FastbootWatch::poll() {
  // A tick while a poll still runs does nothing, so a slow fastboot is never started twice.
  if (process_ || !active_)
    return;
  process_ = new QProcess(this);
  process_->setProgram(program_);
  process_->setArguments({QStringLiteral("devices"), QStringLiteral("-l")});
  process_->setStandardInputFile(QProcess::nullDevice());
  process_->setStandardErrorFile(QProcess::nullDevice());
  connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
    if (status == QProcess::CrashExit)
      onFinished(QStringLiteral("it did not answer, or crashed"));
    else
      onFinished(exitCode == 0 ? QString() : QStringLiteral("exit code %1").arg(exitCode));
  });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
      onFinished(process_->errorString());
  });
  timeout_.start();
  process_->start();
}

void FastbootWatch::onFinished(QString const &problem) {
  timeout_.stop();
  // deleteLater deletes only once control returns to the event loop, so the output can still be
  // read below.
  QProcess *process = std::exchange(process_, nullptr);
  process->disconnect(this);
  process->deleteLater();
  if (!active_)
    return;
  if (!problem.isEmpty()) {
    emit failed(QStringLiteral("\"%1 devices -l\" failed: %2").arg(program_, problem));
    return;
  }
  QByteArray output = process->readAllStandardOutput();
  adbhost::DeviceList list = adbhost::parseDeviceList(std::string_view(output.constData(), std::size_t(output.size())));
  if (!list.error.empty()) {
    emit failed(QStringLiteral("\"%1 devices -l\" printed %2").arg(program_, QString::fromStdString(list.error)));
    return;
  }
  emit devicesSeen(list.devices);
}

} // namespace device
