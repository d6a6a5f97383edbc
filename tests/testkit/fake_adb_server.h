// A loopback stand-in for the adb server's host protocol: reads a request ("0014host:track-devices-l"),
// answers OKAY and the device list, and sends the whole list again to every tracking client when the
// test changes it. It can refuse, answer with any bytes, close mid-answer, stay silent, die and come
// back on the same port.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

#include <deque>

class QTcpSocket;

class FakeAdbServer : public QObject {
  Q_OBJECT

public:
  // What the next connections get instead of an ordinary answer, one per connection.
  struct Misbehaviour {
    QByteArray reply;  // sent as soon as the request has arrived
    bool close = true; // close the connection after the reply
  };

  explicit FakeAdbServer(QObject *parent = nullptr);

  // Listens on 127.0.0.1; port 0 picks a free one. False when the port is taken.
  bool listen(quint16 port = 0);
  // Dies: stops listening and drops every connection.
  void stop();
  quint16 port() const { return port_; }

  // The list text (lines "serial  state key:value...") sent now to tracking clients and to later ones.
  void setDevices(QByteArray const &lines);
  // Sends raw bytes to every tracking client.
  void sendRaw(QByteArray const &bytes);
  // Closes every connection, keeping on listening.
  void dropClients();
  // The next connections, in order, get these instead of an ordinary answer.
  std::deque<Misbehaviour> misbehaviours;
  // Refuses track-devices-l as an old server does, answering only track-devices.
  bool shortListingOnly = false;

  // Every request received, in order, and how many connections were accepted.
  QStringList requests;
  int connections = 0;
  QList<qint64> connectionTimes; // milliseconds since the server was made
  int trackingClients() const { return int(trackers_.size()); }

private:
  void onNewConnection();
  void onReadyRead(QTcpSocket *socket);
  void answer(QTcpSocket *socket, QByteArray const &service);

  QTcpServer server_;
  QElapsedTimer clock_;
  quint16 port_ = 0;
  QByteArray devices_;
  QList<QTcpSocket *> trackers_;
};

// `payload` with its length in four hex digits before it, as the server frames what it sends.
QByteArray adbFrame(QByteArray const &payload);
