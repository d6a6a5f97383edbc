// Follows the receivers the adb server sees: one connection to the server's host protocol on
// 127.0.0.1 that asks `host:track-devices-l`, to which the server answers with the whole list at
// every change. Starts a server with the tools' own `adb start-server` when none answers, and
// reconnects with a growing pause when the server goes away or misbehaves.
#pragma once

#include "core/device/adb_device_list.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

class QProcess;
class QTcpSocket;

namespace device {

// The server's port as adb itself finds it: ANDROID_ADB_SERVER_PORT when set (1 to 65535), else
// 5037. Empty when the variable holds something else; adb then refuses to run as well.
std::optional<quint16> adbServerPort(QByteArray const &variable);

class AdbTracker : public QObject {
  Q_OBJECT

public:
  struct Timing {
    int firstRetryMs = 250; // pause before the first reconnection; doubles on each failure
    int maxRetryMs = 4000;
    int replyTimeoutMs = 5000; // a reply begun but not finished, or no answer to the request
  };

  // `adbProgram` starts a server when none answers (run hidden, its output discarded). The port is
  // read from the environment here.
  explicit AdbTracker(QString adbProgram, QObject *parent = nullptr);
  AdbTracker(QString adbProgram, Timing timing, QObject *parent = nullptr);
  ~AdbTracker() override;

  // Connects for the first time; later reconnections happen by themselves.
  void start();

  // True while the list below is the server's live list.
  bool isTracking() const { return tracking_; }
  std::vector<adbhost::Device> const &devices() const { return devices_; }
  // Why the list is not live (empty while tracking).
  QString const &problem() const { return problem_; }
  quint16 port() const { return port_.value_or(0); }

signals:
  // Every list the server sends that differs from the last one, and the first after (re)connecting.
  void devicesChanged(std::vector<adbhost::Device> const &devices);
  // Tracking began (problem empty), or stopped or could not begin, with what the user should know.
  void trackingChanged(bool tracking, QString const &problem);

private:
  void connectToServer();
  void onConnected();
  void onReadyRead();
  void takeList(std::vector<adbhost::Device> devices);
  void onSocketError();
  void onRefused();
  void onServerStarted(bool started, int exitCode);
  void onReplyTimeout();
  void dropSocket();
  // Drops the connection and tries again after the current pause, which then grows.
  void retryLater(QString const &problem);
  void setProblem(QString const &problem);

  QString adbProgram_;
  Timing timing_;
  std::optional<quint16> port_;
  QTcpSocket *socket_ = nullptr;
  QProcess *starter_ = nullptr; // the running `adb start-server`, if any
  QTimer retryTimer_;
  QTimer replyTimer_;
  int retryMs_ = 0;
  std::string buffer_;
  bool okayed_ = false;     // the server accepted the request on this connection
  bool longListing_ = true; // asking track-devices-l; old servers only know track-devices
  bool tracking_ = false;
  bool startedOne_ = false;  // our `adb start-server` ended well; a refusal now means it did not help
  QElapsedTimer lostServer_; // since a live server went away
  std::vector<adbhost::Device> devices_;
  QString problem_;
};

} // namespace device

Q_DECLARE_METATYPE(std::vector<device::adbhost::Device>)
