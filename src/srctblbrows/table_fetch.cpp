/*
 * Runs one fetch of a caster's table over a QTcpSocket, feeding the bytes into a TableAnswer and
 * turning its outcome into a signal. start always begins with the 2.0 request. attempt opens a
 * fresh socket and answer, readAnswer feeds each piece and restarts the idle timer, and
 * connectionEnded drains the last bytes before ending the answer. settle then emits fetched,
 * retries once with the 1.0 request, or emits failed. Each outcome goes through stop first, so the
 * timers and the socket are stopped before any listener hears of it.
 */
#include "table_fetch.h"

#include "core/caster/dropped_socket.h"
#include "rovanta_version.h"

#include <QTcpSocket>

namespace srctbl {

namespace {

qint64 seconds(std::chrono::milliseconds time) {
  // Rounds down to whole seconds for messages: 1500 ms reads as 1 s.
  return std::chrono::duration_cast<std::chrono::seconds>(time).count();
}

QString answerKind(AnswerHead const &head) {
  switch (head.kind) {
  case AnswerKind::HttpTable:
    return head.framing == BodyFraming::Chunked ? QStringLiteral("HTTP 200, chunked") : QStringLiteral("HTTP 200");
  case AnswerKind::Version1Table:
    return QStringLiteral("SOURCETABLE 200 OK");
  // Only the three table kinds can complete an answer, so the default stands for bare records.
  default:
    return QStringLiteral("records without a status line");
  }
}

} // namespace

QByteArray tableRequest(int version, QString const &address, QString const &port) {
  QByteArray agent = "User-Agent: NTRIP Rovanta/" ROVANTA_VERSION "\r\n";
  if (version == 1)
    return "GET / HTTP/1.0\r\n" + agent + "\r\n";
  // Connection: close asks the caster to end the connection after its answer, which is what ends a
  // body without a length.
  return "GET / HTTP/1.1\r\nHost: " + address.toUtf8() + ':' + port.toUtf8() + "\r\nNtrip-Version: Ntrip/2.0\r\n" +
         agent + "Connection: close\r\n\r\n";
}

TableFetch::TableFetch(QString address, QString port, FetchTimeouts timeouts, QObject *parent)
    : QObject(parent), address_(std::move(address)), port_(std::move(port)), timeouts_(timeouts) {
  answerTimer_.setSingleShot(true);
  idleTimer_.setSingleShot(true);
  connect(&answerTimer_, &QTimer::timeout, this, [this] {
    stop();
    emit failed(QStringLiteral("no answer from %1 within %2 s").arg(caster()).arg(seconds(timeouts_.answer)));
  });
  connect(&idleTimer_, &QTimer::timeout, this, [this] {
    stop();
    emit failed(QStringLiteral("the caster stopped sending for %1 s (%2 bytes received)")
                    .arg(seconds(timeouts_.idle))
                    .arg(answer_->received()));
  });
}

TableFetch::~TableFetch() { stop(); }

void TableFetch::start() {
  stop();
  attempt(2);
}

void TableFetch::cancel() { stop(); }

QString TableFetch::caster() const { return address_ + QLatin1Char(':') + port_; }

void TableFetch::attempt(int version) {
  version_ = version;
  // Each attempt gets a fresh answer, so the 1.0 retry reads nothing left over from the 2.0 one.
  answer_ = std::make_unique<TableAnswer>();
  socket_ = new QTcpSocket(this);
  connect(socket_, &QTcpSocket::connected, this, [this] { socket_->write(tableRequest(version_, address_, port_)); });
  connect(socket_, &QTcpSocket::readyRead, this, &TableFetch::readAnswer);
  connect(socket_, &QTcpSocket::disconnected, this, &TableFetch::connectionEnded);
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    // A caster closing after its table reports this error; it is handled as the ordinary end of
    // the answer.
    if (error == QAbstractSocket::RemoteHostClosedError) {
      connectionEnded();
      return;
    }
    QString reason;
    if (error == QAbstractSocket::HostNotFoundError)
      reason = QStringLiteral("%1 not found").arg(address_);
    else if (error == QAbstractSocket::ConnectionRefusedError)
      reason = QStringLiteral("%1 refused the connection").arg(caster());
    else if (answer_->received() > 0)
      reason = QStringLiteral("the connection broke after %1 bytes: %2")
                   .arg(answer_->received())
                   .arg(socket_->errorString());
    else
      reason = QStringLiteral("could not reach %1: %2").arg(caster(), socket_->errorString());
    stop();
    emit failed(reason);
  });
  // The answer timer runs from the connection attempt, so a slow connect counts against it too.
  answerTimer_.start(timeouts_.answer);
  socket_->connectToHost(address_, port_.toUShort());
}

void TableFetch::readAnswer() {
  QByteArray bytes = socket_->readAll();
  if (bytes.isEmpty())
    return;
  // The first piece ends the wait for an answer; every piece restarts the idle wait.
  answerTimer_.stop();
  idleTimer_.start(timeouts_.idle);
  answer_->feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  emit progress(static_cast<qint64>(answer_->received()));
  if (answer_->finished())
    settle();
}

void TableFetch::connectionEnded() {
  // A null socket_ means the fetch has already stopped, and nothing more is done for it.
  if (socket_ == nullptr)
    return;
  // Buffered bytes are read first; that may settle the fetch, hence the second check.
  if (socket_->bytesAvailable() > 0)
    readAnswer();
  if (socket_ == nullptr)
    return;
  answer_->end();
  settle();
}

void TableFetch::settle() {
  if (answer_->complete()) {
    QByteArray table = QByteArray::fromStdString(answer_->table());
    QString kind =
        QStringLiteral("%1 to the NTRIP %2 request").arg(answerKind(answer_->head()), version_ == 2 ? "2.0" : "1.0");
    stop();
    emit fetched(table, kind);
    return;
  }
  // Only a 2.0 attempt retries, so there is at most one retry; a failed 1.0 attempt is reported as
  // it is.
  if (version_ == 2 && worthVersion1Request(answer_->fault())) {
    stop();
    attempt(1);
    return;
  }
  QString reason = QString::fromStdString(faultText(*answer_, caster().toStdString()));
  stop();
  emit failed(reason);
}

void TableFetch::stop() {
  answerTimer_.stop();
  idleTimer_.stop();
  caster::dropSocket(socket_, this);
}

} // namespace srctbl
