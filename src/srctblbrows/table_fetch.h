// Fetching a caster's source table over raw TCP: casters answer in ways an HTTP library refuses
// (the first version's "SOURCETABLE 200 OK", bare records, streams). First the NTRIP 2.0 request;
// after an answer that a caster of the first version gives to it, once more with the 1.0 request.
#pragma once

#include "table_answer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QTcpSocket;

namespace srctbl {

struct FetchTimeouts {
  std::chrono::milliseconds answer{10000}; // from connecting to the first byte of the answer
  std::chrono::milliseconds idle{15000};   // between two pieces of the answer
};

// The request line and headers for NTRIP version 2 or 1.
QByteArray tableRequest(int version, QString const &address, QString const &port);

class TableFetch : public QObject {
  Q_OBJECT

public:
  TableFetch(QString address, QString port, FetchTimeouts timeouts, QObject *parent = nullptr);
  ~TableFetch() override;

  // Starts fetching, dropping a fetch under way.
  void start();
  // Stops a fetch under way; nothing more is emitted for it.
  void cancel();
  bool running() const { return socket_ != nullptr; }

signals:
  void progress(qint64 bytes);
  // The table text (up to its "ENDSOURCETABLE"), and the kind of answer it came in.
  void fetched(QByteArray table, QString answerKind);
  void failed(QString reason);

private:
  void attempt(int version);
  void readAnswer();
  void connectionEnded();
  void settle();
  void stop();
  QString caster() const;

  QString address_;
  QString port_;
  FetchTimeouts timeouts_;
  int version_ = 2;
  QTcpSocket *socket_ = nullptr;
  std::unique_ptr<TableAnswer> answer_;
  QTimer answerTimer_;
  QTimer idleTimer_;
};

} // namespace srctbl
