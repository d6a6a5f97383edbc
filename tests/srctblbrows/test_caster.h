// A caster on the loopback interface that answers the table request the way one kind of real
// caster does, and keeps every request it was sent.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

class TestCaster : public QObject {
  Q_OBJECT

public:
  enum class Style {
    Version2Chunked,      // HTTP/1.1 200, gnss/sourcetable, the table in chunks of uneven sizes
    Version1Length,       // SOURCETABLE 200 OK with Content-Length; the connection stays open
    BareRecords,          // the records and nothing else, then the end
    HttpUntilEnd,         // HTTP/1.0 200 without length: the table, then the end
    IcyToVersion2,        // ICY 200 OK and a stream for the 2.0 request, the table for the 1.0 one
    ClosesOnVersion2,     // closes at once on the 2.0 request, the table for the 1.0 one
    BadRequestOnVersion2, // 400 for the 2.0 request, the table for the 1.0 one
    NotFound,             // HTTP 404 with a web page
    Unauthorized,         // HTTP 401
    Stalls,               // reads the request and never answers
    StopsSending,         // half the table, then silence
    Binary,               // a binary stream without any status line, to every request
    WebPage,              // HTTP 200 with text/html
    Oversize,             // records without end
  };

  explicit TestCaster(Style style, QByteArray table = {}, QObject *parent = nullptr);

  quint16 port() const { return server_.serverPort(); }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
  void setStyle(Style style) { style_ = style; }

  QList<QByteArray> requests;

private:
  void answer(QTcpSocket *socket, QByteArray const &request);
  // Writes `bytes` in pieces of uneven sizes, one piece per turn of the event loop.
  void trickle(QTcpSocket *socket, QByteArray bytes, bool close);
  void stream(QTcpSocket *socket, QByteArray const &piece);

  QTcpServer server_;
  Style style_;
  QByteArray table_;
};
