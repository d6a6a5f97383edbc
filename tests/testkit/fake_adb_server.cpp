/*
 * Loopback server using adb's host framing: each accepted socket sends a four-hex-digit length and
 * then a service name, and gets one answer. Unknown services get FAIL and are closed. Track
 * requests get OKAY and the current list, and the socket is then kept as a tracker, which receives
 * every later setDevices list or sendRaw bytes until it disconnects. Queued misbehaviours replace
 * the next answers, one per request.
 */
#include "fake_adb_server.h"

#include <QHostAddress>
#include <QTcpSocket>

QByteArray adbFrame(QByteArray const &payload) {
  // A 26-byte payload gives "001a" and then the payload; digits are lowercase hex.
  return QByteArray::number(payload.size(), 16).rightJustified(4, '0') + payload;
}

FakeAdbServer::FakeAdbServer(QObject *parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, &FakeAdbServer::onNewConnection);
  clock_.start();
}

bool FakeAdbServer::listen(quint16 port) {
  if (!server_.listen(QHostAddress::LocalHost, port))
    return false;
  // With port 0 this is the port the system chose, so port() reports the real one.
  port_ = server_.serverPort();
  return true;
}

void FakeAdbServer::stop() {
  server_.close();
  dropClients();
}

void FakeAdbServer::dropClients() {
  // What was written still goes out first; each socket is deleted when it has closed.
  for (QTcpSocket *socket : findChildren<QTcpSocket *>())
    socket->disconnectFromHost();
  trackers_.clear();
}

void FakeAdbServer::setDevices(QByteArray const &lines) {
  devices_ = lines;
  for (QTcpSocket *socket : trackers_)
    socket->write(adbFrame(devices_));
}

void FakeAdbServer::sendRaw(QByteArray const &bytes) {
  for (QTcpSocket *socket : trackers_)
    socket->write(bytes);
}

void FakeAdbServer::onNewConnection() {
  while (QTcpSocket *socket = server_.nextPendingConnection()) {
    ++connections;
    connectionTimes.append(clock_.elapsed());
    // Parenting it lets dropClients find it through findChildren.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      trackers_.removeOne(socket);
      socket->deleteLater();
    });
  }
}

void FakeAdbServer::onReadyRead(QTcpSocket *socket) {
  // A tracker's later bytes are not read as requests; a partial header waits for the next
  // readyRead.
  if (trackers_.contains(socket) || socket->bytesAvailable() < 4)
    return;
  bool ok = false;
  // peek leaves the header in the buffer, so "0014" and an incomplete 20-byte name are read again
  // whole later.
  int length = socket->peek(4).toInt(&ok, 16);
  if (!ok || socket->bytesAvailable() < 4 + length)
    return;
  socket->read(4);
  answer(socket, socket->read(length));
}

void FakeAdbServer::answer(QTcpSocket *socket, QByteArray const &service) {
  requests.append(QString::fromLatin1(service));
  // A misbehaviour takes any service, known or not, and never makes the socket a tracker.
  if (!misbehaviours.empty()) {
    Misbehaviour next = misbehaviours.front();
    misbehaviours.pop_front();
    socket->write(next.reply);
    if (next.close)
      socket->disconnectFromHost();
    return;
  }
  bool known = service == "host:track-devices" || (service == "host:track-devices-l" && !shortListingOnly);
  if (!known) {
    socket->write("FAIL" + adbFrame("unknown host service"));
    socket->disconnectFromHost();
    return;
  }
  socket->write("OKAY" + adbFrame(devices_));
  trackers_.append(socket);
}
