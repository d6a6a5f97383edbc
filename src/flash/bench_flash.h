// A bench of receivers flashed at once: one ReceiverFlash per ticked receiver, all started
// together, a watch of `fastboot devices -l` while any of them waits to appear in fastboot mode,
// their output for the pane under a header naming each receiver, and one summary at the end.
#pragma once

#include "receiver_flash.h"

#include "core/device/fastboot_watch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class BenchFlash : public QObject {
  Q_OBJECT

public:
  // `watchMs`: how often fastboot is asked for its receivers while one is awaited.
  BenchFlash(QString fastbootProgram, int watchMs = 1000, QObject *parent = nullptr);
  ~BenchFlash() override;

  // Starts one flash per setup; ignored while a bench runs.
  void start(std::vector<ReceiverFlashSetup> setups);
  // From start() until finished() has been emitted.
  bool isRunning() const { return running_; }
  void stopAllAfterThisPartition();
  // Sends every receiver the last bench flashed out of fastboot mode.
  void rebootFlashed();

  std::vector<std::unique_ptr<ReceiverFlash>> const &receivers() const { return receivers_; }
  // "3 of 4 receivers flashed in 2:41; RX2 failed: ..."; empty until the bench has ended.
  QString const &summary() const { return summary_; }

signals:
  void receiverChanged(int index);
  // Text for the pane: what the receivers' tools printed, each piece under a line naming its
  // receiver ("RX2 (usb:1-4.2):"); at the end the summary.
  void paneText(QString const &text);
  void finished(QString const &summary);

private:
  void onReceiverFinished();
  void followWatch();
  bool receiversRunning() const;
  void startNext();
  void flushPane();

  device::FastbootWatch watch_;
  std::vector<std::unique_ptr<ReceiverFlash>> receivers_;
  QElapsedTimer clock_;
  QString summary_;
  bool running_ = false;
  static constexpr int kPaneFlushMs = 100;
  QStringList paneLines_; // headers and output not yet in the pane
  QTimer paneFlush_;
  QTimer starter_;
  std::size_t started_ = 0;
};
