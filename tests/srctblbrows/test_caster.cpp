/*
 * Serves a byte table on loopback TCP in the chosen style. Each accepted socket gathers its bytes
 * until a blank line ends the header; that request is recorded once and answer picks the reply for
 * the current style. Replies go out through trickle, which writes uneven pieces and may then
 * disconnect, or stream, which repeats one piece. Their timers are children of the socket, which
 * deletes itself later on disconnect.
 */
#include "test_caster.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// Cycles through the sizes, cutting the last chunk to what is left: a 10-byte body gives chunks of
// 1, 7 and 2 (300 cut to 2), then the zero-size end.
QByteArray chunked(QByteArray const &body) {
  static int const sizes[] = {1, 7, 300, 4093, 2, 16384, 55};
  QByteArray out;
  int next = 0;
  for (qsizetype at = 0; at < body.size();) {
    qsizetype size = std::min<qsizetype>(sizes[next++ % std::size(sizes)], body.size() - at);
    out += QByteArray::number(size, 16) + "\r\n" + body.mid(at, size) + "\r\n";
    at += size;
  }
  return out + "0\r\n\r\n";
}

// 1024 bytes; every index divisible by seven, starting at 0, holds 0xd3, and the rest hold the low
// byte of i*31.
QByteArray rtcmNoise() {
  QByteArray noise;
  for (int i = 0; i < 1024; ++i)
    noise += char(i % 7 == 0 ? 0xd3 : i * 31);
  return noise;
}

} // namespace

TestCaster::TestCaster(Style style, QByteArray table, QObject *parent)
    : QObject(parent), style_(style), table_(std::move(table)) {
  server_.listen(QHostAddress::LocalHost);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
      auto request = std::make_shared<QByteArray>();
      connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
        // Checked before appending, so only the read that first completes the header answers;
        // later bytes on the same socket are ignored.
        bool complete = request->contains("\r\n\r\n");
        *request += socket->readAll();
        if (!complete && request->contains("\r\n\r\n")) {
          requests << *request;
          answer(socket, *request);
        }
      });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

void TestCaster::answer(QTcpSocket *socket, QByteArray const &request) {
  // Matches this exact header text, so any other spelling counts as a 1.0 request.
  bool version2 = request.contains("Ntrip-Version: Ntrip/2.0");
  QByteArray version1Table = "SOURCETABLE 200 OK\r\nServer: NTRIP TestCaster\r\nContent-Type: text/plain\r\n"
                             "Content-Length: " +
                             QByteArray::number(table_.size()) + "\r\n\r\n" + table_;
  switch (style_) {
  case Style::Version2Chunked:
    trickle(socket,
            "HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nContent-Type: gnss/sourcetable\r\n"
            "Transfer-Encoding: chunked\r\n\r\n" +
                chunked(table_),
            true);
    return;
  case Style::Version1Length:
    trickle(socket, version1Table, false);
    return;
  case Style::BareRecords:
    trickle(socket, table_, true);
    return;
  case Style::HttpUntilEnd:
    trickle(socket, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + table_, true);
    return;
  case Style::IcyToVersion2:
    if (version2)
      stream(socket, "ICY 200 OK\r\n\r\n" + rtcmNoise());
    else
      trickle(socket, version1Table, true);
    return;
  case Style::ClosesOnVersion2:
    if (version2)
      socket->disconnectFromHost();
    else
      trickle(socket, version1Table, true);
    return;
  case Style::BadRequestOnVersion2:
    if (version2)
      trickle(socket, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n", true);
    else
      trickle(socket, version1Table, true);
    return;
  case Style::NotFound:
    trickle(socket, "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html><body>no</body></html>", true);
    return;
  case Style::Unauthorized:
    trickle(socket, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"/\"\r\n\r\n", true);
    return;
  case Style::Stalls:
    // The socket stays open with nothing written.
    return;
  case Style::StopsSending:
    // No close, so the client sees half the table and then silence.
    trickle(socket, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + table_.left(table_.size() / 2), false);
    return;
  case Style::Binary:
    stream(socket, rtcmNoise());
    return;
  case Style::WebPage:
    trickle(socket, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>Welcome</body></html>", true);
    return;
  case Style::Oversize:
    stream(socket, "STR;" + QByteArray(1 << 20, 'x'));
    return;
  }
}

void TestCaster::trickle(QTcpSocket *socket, QByteArray bytes, bool close) {
  auto rest = std::make_shared<QByteArray>(std::move(bytes));
  auto *timer = new QTimer(socket);
  QPointer<QTcpSocket> alive(socket);
  int const sizes[] = {13, 1, 2000, 6, 30000, 512};
  auto next = std::make_shared<int>(0);
  connect(timer, &QTimer::timeout, socket, [=] {
    if (rest->isEmpty()) {
      timer->stop();
      if (close && alive)
        alive->disconnectFromHost();
      return;
    }
    // Each timeout writes one piece; 20 bytes go out as 13, 1, then 6 (2000 cut to what is left).
    qsizetype size = std::min<qsizetype>(sizes[(*next)++ % std::size(sizes)], rest->size());
    socket->write(rest->left(size));
    rest->remove(0, size);
  });
  timer->start(0);
}

// The same piece again and again, as long as the client listens and its socket takes more.
void TestCaster::stream(QTcpSocket *socket, QByteArray const &piece) {
  auto *timer = new QTimer(socket);
  connect(timer, &QTimer::timeout, socket, [socket, piece] {
    // Writes only while under four pieces are still queued, so a slow client keeps the backlog
    // bounded.
    if (socket->bytesToWrite() < 4 * piece.size())
      socket->write(piece);
  });
  timer->start(1);
}
