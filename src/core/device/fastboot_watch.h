// Asks `fastboot devices -l` which receivers are in fastboot mode, outside the console (hidden,
// nothing reaches the pane), at most once a second while active.
#pragma once

#include "core/device/adb_device_list.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class QProcess;

namespace device {

class FastbootWatch : public QObject {
  Q_OBJECT

public:
  // `fastbootProgram` is run with "devices -l"; `intervalMs` is the least time between two starts.
  explicit FastbootWatch(QString fastbootProgram, int intervalMs = 1000, QObject *parent = nullptr);
  ~FastbootWatch() override;

  // Polls while active: at once when it becomes active, then every interval. A poll already running
  // when it stops is left to end, and its answer is dropped.
  void setActive(bool active);
  bool isActive() const { return active_; }

signals:
  // The receivers fastboot listed, after every poll that ended well.
  void devicesSeen(std::vector<adbhost::Device> const &devices);
  // A poll that could not run or whose answer was not understood.
  void failed(QString const &problem);

private:
  void poll();
  // `problem` empty: the poll ran well.
  void onFinished(QString const &problem);

  QString program_;
  QTimer timer_;
  QTimer timeout_;
  QProcess *process_ = nullptr;
  bool active_ = false;
};

} // namespace device
