/*
 * A test caster on the loopback. Each connection gets an entry in received, and its bytes are
 * appended there as they arrive. Once the request's blank line is seen, answer() picks a reply by
 * style_. A reply is one write and a close (send), the head plus the stream repeated on a timer
 * (serve), or bytes written one per millisecond (drip). Timers are children of the socket, so they
 * end when deleteLater removes the socket after the peer disconnects.
 */
#include "stream_caster.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// HTTP chunk framing: hex length, CRLF, data, CRLF. For example, 300 bytes get the prefix
// "12c\r\n".
QByteArray chunk(QByteArray const &bytes) { return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n"; }

} // namespace

StreamCaster::StreamCaster(Style style, QByteArray stream, QByteArray mountpoint, QObject *parent)
    : QObject(parent), style_(style), stream_(std::move(stream)), mountpoint_(std::move(mountpoint)) {
  // The first entry is the served mountpoint with its NMEA field set to 1. The second entry is
  // another mountpoint, so name lookups see more than one entry.
  table_ = "STR;" + mountpoint_ +
           ";Tel Aviv;RTCM 3.3;1005(10),1077(1);2;GPS+GLO+GAL+BDS;TEST;ISR;32.07;34.77;1;0;"
           "u-blox;none;B;N;9600;\r\nSTR;Other;Bonn;RTCM 3.2;;2;GPS;TEST;DEU;50.7;7.1;0;0;x;none;"
           "B;N;0;\r\nENDSOURCETABLE\r\n";
  server_.listen(QHostAddress::LocalHost);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
      // The index is captured per connection, so later bytes, such as an in-band GGA sent after
      // the request, land in that connection's entry.
      qsizetype index = received.size();
      received << QByteArray();
      // The flag is shared across readyRead calls, so the reply goes out once even though the
      // buffer keeps holding the blank line.
      auto answered = std::make_shared<bool>(false);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket, index, answered] {
        received[index] += socket->readAll();
        QByteArray const &request = received[index];
        if (!*answered && request.contains("\r\n\r\n")) {
          *answered = true;
          answer(socket, request, index);
        }
      });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

void StreamCaster::answer(QTcpSocket *socket, QByteArray const &request, qsizetype index) {
  bool version2 = request.contains("Ntrip-Version: Ntrip/2.0");
  bool post = request.startsWith("POST ");
  // The path is the second word of the first line, or empty when that line has no second word.
  QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
  QByteArray path = words.value(1);
  bool ours = path == "/" + mountpoint_;
  QByteArray icy = "ICY 200 OK\r\n";
  QByteArray version1Table = "SOURCETABLE 200 OK\r\nContent-Type: text/plain\r\n\r\n" + table_;
  // One reply, then disconnectFromHost, which closes once the queued bytes are written.
  auto send = [socket](QByteArray const &bytes) {
    socket->write(bytes);
    socket->disconnectFromHost();
  };
  switch (style_) {
  case Style::Version2Chunked:
    serve(socket,
          "HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nContent-Type: gnss/data\r\n"
          "Transfer-Encoding: chunked\r\n\r\n",
          true);
    return;
  case Style::Icy:
    serve(socket, icy, false);
    return;
  case Style::IcyForVersion1:
    if (version2)
      socket->disconnectFromHost();
    else
      serve(socket, icy, false);
    return;
  case Style::BadRequestOn2:
    if (version2)
      send("HTTP/1.1 400 Bad Request\r\n\r\n");
    else
      serve(socket, icy, false);
    return;
  case Style::Unauthorized:
    send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"/" + mountpoint_ + "\"\r\n\r\n");
    return;
  case Style::Forbidden:
    send("HTTP/1.1 403 Forbidden\r\n\r\n");
    return;
  case Style::NotFound:
    if (path == "/")
      send(version1Table);
    else
      send("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html><body>Not found</body></html>");
    return;
  case Style::TableForUnknown:
    if (ours)
      serve(socket, icy, false);
    else
      send(version1Table);
    return;
  case Style::SilentUntilGga: {
    if (path == "/") {
      send(version1Table);
      return;
    }
    socket->write(icy);
    auto *timer = new QTimer(socket);
    // Every 5 ms, this polls everything the connection has sent. A GGA in the Ntrip-GGA header, or
    // a sentence right after the blank line, starts the stream with an empty head, because ICY was
    // already written.
    connect(timer, &QTimer::timeout, socket, [this, socket, index, timer] {
      QByteArray const &sent = received[index];
      if (sent.contains("Ntrip-GGA: $") || sent.contains("\r\n\r\n$G")) {
        timer->stop();
        serve(socket, {}, false);
      }
    });
    timer->start(5);
    return;
  }
  case Style::Drip:
    drip(socket, icy + stream_ + stream_ + stream_);
    return;
  case Style::ResetMidFrame: {
    // The whole stream, then a bit more than half of it again, so the data stops inside a frame.
    // The abort 50 ms later resets the connection instead of closing it, and the QPointer skips
    // the abort if the socket is gone by then.
    socket->write("ICY 200 OK\r\n" + stream_ + stream_.left(stream_.size() / 2 + 17));
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(50, socket, [alive] {
      if (alive)
        alive->abort();
    });
    return;
  }
  case Style::CrcErrors:
  case Style::SsrOnly:
  case Style::Rtcm2:
    serve(socket, icy, false);
    return;
  case Style::WebPage:
    send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<!DOCTYPE html><html><body>Welcome</body></html>");
    return;
  case Style::Garbage:
    send("Welcome to the server. Commands: LIST, QUIT\r\n");
    return;
  case Style::EndlessHeaders: {
    socket->write("HTTP/1.1 200 OK\r\n");
    auto *timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [socket] {
      // Adds a 1000-byte header line each millisecond while less than 64 KiB is queued, so the
      // headers never end but the buffer stays bounded.
      if (socket->bytesToWrite() < 65536)
        socket->write("X-Padding: " + QByteArray(1000, 'x') + "\r\n");
    });
    timer->start(1);
    return;
  }
  case Style::Stalls:
    // The request stays in received, and no reply is ever written.
    return;
  case Style::BaseAccepted:
    socket->write(post ? "HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\n\r\n" : "ICY 200 OK\r\n");
    return;
  case Style::BaseOk:
    socket->write("OK\r\n");
    return;
  case Style::BaseBadPassword:
    send(post ? "HTTP/1.1 401 Unauthorized\r\n\r\n" : "ERROR - Bad Password\r\n");
    return;
  case Style::BaseTaken:
    send(post ? "HTTP/1.1 409 Conflict\r\n\r\n" : "ERROR - Mount Point Taken or Invalid\r\n");
    return;
  case Style::BaseTooMany:
    send("ERROR - Too many sources\r\n");
    return;
  }
}

// The head, then the stream again and again while the client listens.
void StreamCaster::serve(QTcpSocket *socket, QByteArray head, bool chunked) {
  socket->write(head);
  auto *timer = new QTimer(socket);
  QByteArray piece = stream_;
  connect(timer, &QTimer::timeout, socket, [socket, piece, chunked] {
    // Tops up only while fewer than four copies are queued, so a slow reader cannot make the write
    // buffer grow without bound. For a 2000-byte stream, a copy is added while under 8000 bytes
    // wait.
    if (socket->bytesToWrite() < 4 * piece.size())
      socket->write(chunked ? chunk(piece) : piece);
  });
  // The first copy goes out at once instead of after one interval (100 ms unless setInterval
  // changed it).
  socket->write(chunked ? chunk(piece) : piece);
  timer->start(intervalMs_);
}

void StreamCaster::drip(QTcpSocket *socket, QByteArray bytes) {
  auto rest = std::make_shared<QByteArray>(std::move(bytes));
  auto *timer = new QTimer(socket);
  connect(timer, &QTimer::timeout, socket, [socket, rest, timer] {
    if (rest->isEmpty()) {
      timer->stop();
      return;
    }
    // One byte per millisecond, so the reader gets every frame split across many reads.
    socket->write(rest->left(1));
    rest->remove(0, 1);
  });
  timer->start(1);
}
