// The caster check over a socket: a thin layer that connects, sends the requests of
// check_request.h, feeds the answer to a CasterAnswer and reports the findings of
// check_findings.h, while it runs and when it ends. Ends by itself within `total`; cancellable.
#pragma once

#include "core/caster/check_findings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

class QTcpSocket;

namespace caster {

struct CheckTiming {
  std::chrono::milliseconds answer{kAnswerSeconds * 1000}; // from connecting to the answer
  std::chrono::milliseconds stream{kAnswerSeconds * 1000}; // how long the stream is read at most
  std::chrono::milliseconds total{15000};                  // the whole check
  std::chrono::milliseconds ggaRepeat{10000};              // the 1.0 request's GGA sent again
  std::chrono::milliseconds progress{250};                 // findings shown while running
};

class CasterCheck : public QObject {
  Q_OBJECT

public:
  explicit CasterCheck(CheckTarget target, CheckTiming timing = {}, QObject *parent = nullptr);
  ~CasterCheck() override;

  // Starts the check; a check under way is dropped first.
  void start();
  // Ends a check under way; nothing more is emitted for it.
  void cancel();
  bool running() const { return running_; }
  CheckTarget const &target() const { return target_; }

signals:
  // The findings so far, verdict first, while the stream is read.
  void progress(QStringList findings);
  void finished(QStringList findings);

private:
  enum class Phase { Request, Table };
  void connectTo(Phase phase, int version);
  void onConnected();
  void onReadyRead();
  void onClosed();
  void onError(int error);
  void afterAnswer();
  void askForTable();
  void finish(CheckOutcome::Connection connection);
  QStringList findings() const;
  double elapsed() const;

  CheckTarget target_;
  CheckTiming timing_;
  bool running_ = false;
  Phase phase_ = Phase::Request;
  QTcpSocket *socket_ = nullptr;
  CheckOutcome outcome_;
  std::unique_ptr<CasterAnswer> table_; // the answer to the table request
  QElapsedTimer clock_;
  double streamStart_ = -1;
  QTimer answerTimer_, streamTimer_, totalTimer_, ggaTimer_, progressTimer_;
};

} // namespace caster
