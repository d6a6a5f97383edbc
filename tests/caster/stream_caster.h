// A caster on the loopback interface that serves recorded RTCM 3 in one of the ways real casters
// answer a rover or a base, and keeps everything each connection sent it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

class StreamCaster : public QObject {
  Q_OBJECT

public:
  enum class Style {
    Version2Chunked, // HTTP/1.1 200, gnss/data, the stream in chunks
    Icy,             // ICY 200 OK and the stream, to either request
    IcyForVersion1,  // closes at once on the 2.0 request; ICY 200 OK and the stream for the 1.0 one
    BadRequestOn2,   // 400 to the 2.0 request; ICY 200 OK and the stream for the 1.0 one
    Unauthorized,    // 401
    Forbidden,       // 403
    NotFound,        // 404 to the mountpoint, the table to "GET /"
    TableForUnknown, // the source table for a mountpoint it does not have, the stream for its own
    SilentUntilGga,  // ICY 200 OK, then nothing until a GGA sentence comes (header or in band)
    Drip,            // the stream one byte at a time
    ResetMidFrame,   // part of the stream, then a reset in the middle of a frame
    CrcErrors,       // every other frame with a broken CRC
    WebPage,         // HTTP 200 with text/html
    Garbage,         // a line of no known form
    EndlessHeaders,  // a status line, then headers without end
    SsrOnly,         // orbit and clock corrections only
    Rtcm2,           // RTCM 2 bytes
    Stalls,          // reads the request and never answers
    BaseAccepted,    // "ICY 200 OK" to SOURCE, "HTTP/1.1 200 OK" to POST
    BaseOk,          // "OK"
    BaseBadPassword, // "ERROR - Bad Password" to SOURCE, 401 to POST
    BaseTaken,       // "ERROR - Mount Point Taken or Invalid" to SOURCE, 409 to POST
    BaseTooMany,     // "ERROR - Too many sources"
  };

  // `stream` is served again every `intervalMs` while the client listens.
  StreamCaster(Style style, QByteArray stream, QByteArray mountpoint, QObject *parent = nullptr);

  quint16 port() const { return server_.serverPort(); }
  void setInterval(int ms) { intervalMs_ = ms; }
  void setTable(QByteArray table) { table_ = std::move(table); }

  // All each connection sent, in the order they came.
  QList<QByteArray> received;

private:
  void answer(QTcpSocket *socket, QByteArray const &request, qsizetype index);
  void serve(QTcpSocket *socket, QByteArray head, bool chunked);
  void drip(QTcpSocket *socket, QByteArray bytes);

  QTcpServer server_;
  Style style_;
  QByteArray stream_;
  QByteArray mountpoint_;
  QByteArray table_;
  int intervalMs_ = 100;
};
