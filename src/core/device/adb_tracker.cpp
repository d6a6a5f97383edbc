/*
 * Runs on the owner's event loop as a small state machine. connectToServer opens a fresh socket
 * and arms the reply timer, onConnected sends the tracking request, and onReadyRead gathers bytes
 * in `buffer_` and reads the status frame, then list frames, until takeList publishes each list.
 * Every failure goes through retryLater: it drops the socket, records the problem and re-arms the
 * single-shot retry timer with a pause that doubles. A refused connection may instead go through
 * onRefused, which runs `adb start-server`, and onServerStarted then reconnects or retries.
 */
#include "adb_tracker.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>

#include <algorithm>

namespace device {

namespace {

constexpr quint16 kDefaultPort = 5037;

// Whoever stopped a running server (Device > Connect does) usually starts it again at once; a
// start of our own in that moment would only race theirs.
constexpr int kOwnStartDelayMs = 2000;

// The reader's description of bad bytes as a sentence of its own.
QString sentence(std::string const &description) {
  QString text = QString::fromStdString(description);
  if (!text.isEmpty())
    text[0] = text[0].toUpper();
  return text;
}

} // namespace

std::optional<quint16> adbServerPort(QByteArray const &variable) {
  if (variable.isEmpty())
    return kDefaultPort;
  bool hex = variable.startsWith("0x") || variable.startsWith("0X");
  QByteArray digits = hex ? variable.mid(2) : variable;
  // Only plain digits pass, plus a-f after "0x". A bare "0x" leaves no digits and is refused.
  if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [&](char c) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
      }))
    return std::nullopt;
  bool ok = false;
  uint port = digits.toUInt(&ok, hex ? 16 : 10);
  // The range check refuses both "0" and values such as "70000".
  if (!ok || port < 1 || port > 65535)
    return std::nullopt;
  return quint16(port);
}

AdbTracker::AdbTracker(QString adbProgram, QObject *parent) : AdbTracker(std::move(adbProgram), Timing{}, parent) {}

AdbTracker::AdbTracker(QString adbProgram, Timing timing, QObject *parent)
    : QObject(parent), adbProgram_(std::move(adbProgram)), timing_(timing),
      port_(adbServerPort(qgetenv("ANDROID_ADB_SERVER_PORT"))), retryMs_(timing.firstRetryMs) {
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, &AdbTracker::connectToServer);
  replyTimer_.setSingleShot(true);
  replyTimer_.setInterval(timing_.replyTimeoutMs);
  connect(&replyTimer_, &QTimer::timeout, this, &AdbTracker::onReplyTimeout);
}

AdbTracker::~AdbTracker() {
  dropSocket();
  if (starter_) {
    // Disconnected first so that killing the process cannot call onServerStarted during
    // destruction.
    starter_->disconnect(this);
    starter_->kill();
    starter_->waitForFinished(1000);
  }
}

void AdbTracker::start() {
  // Without a port the tracker never connects. Every later `*port_` is therefore reached only with
  // a value.
  if (!port_) {
    setProblem(
        QStringLiteral("ANDROID_ADB_SERVER_PORT is not a port number from 1 to 65535: receivers are not followed"));
    return;
  }
  connectToServer();
}

void AdbTracker::connectToServer() {
  // Each connection begins with a status frame, so the bytes of the old one and its OKAY flag must
  // not carry over. The reply timer covers both connecting and the first answer.
  dropSocket();
  buffer_.clear();
  okayed_ = false;
  socket_ = new QTcpSocket(this);
  connect(socket_, &QTcpSocket::connected, this, &AdbTracker::onConnected);
  connect(socket_, &QTcpSocket::readyRead, this, &AdbTracker::onReadyRead);
  connect(socket_, &QTcpSocket::errorOccurred, this, &AdbTracker::onSocketError);
  replyTimer_.start();
  socket_->connectToHost(QHostAddress::LocalHost, *port_);
}

void AdbTracker::onConnected() {
  socket_->write(
      QByteArray::fromStdString(adbhost::request(longListing_ ? "host:track-devices-l" : "host:track-devices")));
}

void AdbTracker::onReadyRead() {
  QByteArray bytes = socket_->readAll();
  buffer_.append(bytes.constData(), std::size_t(bytes.size()));
  for (;;) {
    // Loops so one read can yield the status and several lists at once. NeedMore leaves the
    // partial frame in `buffer_` for the next read.
    adbhost::Frame frame = okayed_ ? adbhost::readPayload(buffer_) : adbhost::readStatus(buffer_);
    switch (frame.kind) {
    case adbhost::FrameKind::NeedMore:
      break;
    case adbhost::FrameKind::Okay:
      okayed_ = true;
      replyTimer_.stop();
      buffer_.erase(0, frame.size);
      continue;
    case adbhost::FrameKind::Fail:
      if (longListing_) {
        // A server older than the long listing: ask for the short one.
        longListing_ = false;
        connectToServer();
        return;
      }
      retryLater(QStringLiteral("The adb server refused to list the receivers: %1")
                     .arg(QString::fromStdString(adbhost::printable(frame.text, 200))));
      return;
    case adbhost::FrameKind::Error:
      retryLater(sentence(frame.text));
      return;
    case adbhost::FrameKind::Payload: {
      buffer_.erase(0, frame.size);
      adbhost::DeviceList list = adbhost::parseDeviceList(frame.text);
      if (!list.error.empty()) {
        retryLater(QStringLiteral("The adb server sent %1").arg(QString::fromStdString(list.error)));
        return;
      }
      takeList(std::move(list.devices));
      continue;
    }
    }
    break;
  }
  // After the answer, the stream is quiet between lists; only a list begun and not finished is timed.
  if (okayed_) {
    // Starting the timer only when it is idle measures from the first bytes of an unfinished list,
    // not from the latest chunk of it.
    if (buffer_.empty())
      replyTimer_.stop();
    else if (!replyTimer_.isActive())
      replyTimer_.start();
  }
}

void AdbTracker::takeList(std::vector<adbhost::Device> devices) {
  // A good list resets the pause, for example back to 250 ms after it had grown to 4000.
  retryMs_ = timing_.firstRetryMs;
  longListing_ = true;
  // After a (re)connection the list is published even when it equals the previous one, and
  // trackingChanged follows it.
  bool resumed = !tracking_;
  if (resumed || devices != devices_) {
    tracking_ = true;
    problem_.clear();
    devices_ = std::move(devices);
    emit devicesChanged(devices_);
  }
  if (resumed)
    emit trackingChanged(true, QString());
}

void AdbTracker::onSocketError() {
  QAbstractSocket::SocketError error = socket_->error();
  if (error == QAbstractSocket::RemoteHostClosedError) {
    // Bytes sent just before the close are read first. That may already have dropped the socket
    // through retryLater.
    if (socket_->bytesAvailable() > 0) {
      onReadyRead();
      if (!socket_)
        return;
    }
    // Marks when a live server vanished, so onRefused can leave the first restart to whoever
    // stopped it.
    if (tracking_)
      lostServer_.start();
    if (!buffer_.empty())
      retryLater(QStringLiteral("The adb server closed the connection in the middle of an answer"));
    else if (okayed_)
      retryLater(QStringLiteral("The adb server went away"));
    else
      retryLater(QStringLiteral("The adb server closed the connection without answering"));
  } else if (error == QAbstractSocket::ConnectionRefusedError) {
    onRefused();
  } else {
    retryLater(QStringLiteral("The adb server cannot be reached: %1").arg(socket_->errorString()));
  }
}

void AdbTracker::onRefused() {
  // The start is skipped when a start is still running, when our last start succeeded but nothing
  // answers, or when a live server was lost less than 2 s ago. startedOne_ is cleared, so the next
  // refusal after the pause may start one again.
  bool someoneElseMayStart = lostServer_.isValid() && lostServer_.elapsed() < kOwnStartDelayMs;
  if (starter_ || startedOne_ || someoneElseMayStart) {
    // Our own start has not brought a server up (or is still running): try again after a pause,
    // and start one again only after that.
    startedOne_ = false;
    retryLater(QStringLiteral("No adb server answers on port %1").arg(*port_));
    return;
  }
  dropSocket();
  setProblem(QStringLiteral("No adb server is running: starting one"));
  starter_ = new QProcess(this);
  starter_->setProgram(adbProgram_);
  starter_->setArguments({QStringLiteral("start-server")});
  // Hidden and silent: nothing of it may reach the console or a window.
  starter_->setStandardInputFile(QProcess::nullDevice());
  starter_->setStandardOutputFile(QProcess::nullDevice());
  starter_->setStandardErrorFile(QProcess::nullDevice());
  connect(starter_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
    onServerStarted(status == QProcess::NormalExit && exitCode == 0, exitCode);
  });
  connect(starter_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // A process that fails to start reports no `finished`, so this is the only path that ends that
    // attempt. Other errors reach `finished`.
    if (error == QProcess::FailedToStart)
      onServerStarted(false, -1);
  });
  starter_->start();
}

void AdbTracker::onServerStarted(bool started, int exitCode) {
  // The text is taken before the process object is released. An exit code of -1 marks a start that
  // failed.
  QString why = exitCode < 0 ? starter_->errorString() : QStringLiteral("exit code %1").arg(exitCode);
  starter_->disconnect(this);
  // Deleted later because this runs inside the process's own signal.
  starter_->deleteLater();
  starter_ = nullptr;
  if (started) {
    startedOne_ = true;
    connectToServer();
    return;
  }
  retryLater(QStringLiteral("No adb server is running, and \"%1 start-server\" failed (%2)").arg(adbProgram_, why));
}

void AdbTracker::onReplyTimeout() {
  if (okayed_)
    retryLater(QStringLiteral("The adb server stopped in the middle of an answer"));
  else
    retryLater(QStringLiteral("The adb server does not answer on port %1").arg(*port_));
}

void AdbTracker::retryLater(QString const &problem) {
  dropSocket();
  setProblem(problem);
  retryTimer_.start(retryMs_);
  // The pause doubles up to the maximum: 250, 500, 1000, 2000, 4000, 4000 ms with the default
  // timing.
  retryMs_ = std::min(retryMs_ * 2, timing_.maxRetryMs);
}

void AdbTracker::dropSocket() {
  replyTimer_.stop();
  if (!socket_)
    return;
  // Disconnected before abort so the abort's signals cannot re-enter this object. Deleted later
  // because this may run inside the socket's own signal.
  socket_->disconnect(this);
  socket_->abort();
  socket_->deleteLater();
  socket_ = nullptr;
}

void AdbTracker::setProblem(QString const &problem) {
  // Repeated failures with the same text emit nothing while not tracking. Losing tracking, or a
  // new text, clears the list and emits once.
  if (!tracking_ && problem == problem_)
    return;
  tracking_ = false;
  devices_.clear();
  problem_ = problem;
  emit trackingChanged(false, problem_);
}

} // namespace device
