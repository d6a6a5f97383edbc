/*
 * Runs one check of an NTRIP caster over a TCP socket and reports the findings once, when the
 * check ends. start() resets the state and arms the overall timer, then connects in the request
 * phase with NTRIP 2.0. onConnected() sends the base or rover request. onReadyRead() and
 * onClosed() feed the bytes to outcome_.answer, or to table_ in the table phase. Once the answer's
 * head is complete, afterAnswer() decides what comes next: retry with 1.0, keep reading the
 * stream, fetch the source table, or end. Every ending after start() goes through finish(), which
 * the running_ flag keeps to a single emission, with five timers bounding each wait.
 */
#include "caster_check.h"
#include "dropped_socket.h"

#include <QTcpSocket>

namespace caster {

namespace {

QStringList toList(std::vector<std::string> const &lines) {
  QStringList list;
  for (std::string const &line : lines)
    list << QString::fromStdString(line);
  return list;
}

QByteArray bytes(std::string const &text) { return QByteArray::fromStdString(text); }

// Every message type seen has come twice: the stream has shown what it carries.
bool sawEachTwice(StreamFindings const &f) {
  // An empty map must count as not seen, since all_of on an empty range would return true.
  if (f.messages.empty())
    return false;
  return std::all_of(f.messages.begin(), f.messages.end(), [](auto const &m) { return m.second.count >= 2; });
}

} // namespace

CasterCheck::CasterCheck(CheckTarget target, CheckTiming timing, QObject *parent)
    : QObject(parent), target_(std::move(target)), timing_(timing) {
  // Only these three fire once; the GGA and progress timers keep their repeating default.
  for (QTimer *timer : {&answerTimer_, &streamTimer_, &totalTimer_})
    timer->setSingleShot(true);
  // In the table phase, a missing answer to the table request is reported as Silent; otherwise the
  // caster never answered.
  connect(&answerTimer_, &QTimer::timeout, this, [this] {
    if (phase_ == Phase::Table) {
      finish(CheckOutcome::Connection::Silent);
      return;
    }
    finish(CheckOutcome::Connection::NoAnswer);
  });
  // A stream that delivered zero bytes within the stream time falls back to the source table, to
  // learn whether the mountpoint wants the rover's position.
  connect(&streamTimer_, &QTimer::timeout, this, [this] {
    if (outcome_.answer.stream().bytes == 0 && outcome_.answer.kind() == CasterAnswer::Kind::Stream) {
      askForTable();
      return;
    }
    finish(CheckOutcome::Connection::Answered);
  });
  // The hard cap on the whole check: a stream with zero bytes ends as Silent, and anything else as
  // Answered.
  connect(&totalTimer_, &QTimer::timeout, this, [this] {
    bool silent = outcome_.answer.kind() == CasterAnswer::Kind::Stream && outcome_.answer.stream().bytes == 0;
    finish(silent ? CheckOutcome::Connection::Silent : CheckOutcome::Connection::Answered);
  });
  connect(&ggaTimer_, &QTimer::timeout, this, [this] {
    // The GGA is repeated only on the request connection, never on the table connection.
    if (socket_ != nullptr && phase_ == Phase::Request)
      socket_->write(bytes(ggaInBand(target_)));
  });
  connect(&progressTimer_, &QTimer::timeout, this, [this] {
    // Progress is emitted only after the first stream bytes, so early findings are not shown
    // half-empty.
    if (outcome_.answer.kind() == CasterAnswer::Kind::Stream && outcome_.answer.stream().bytes > 0)
      emit progress(findings());
  });
}

CasterCheck::~CasterCheck() { dropSocket(socket_, this); }

void CasterCheck::start() {
  // Dropping any running check first stops its timers and socket from reporting into the new one.
  cancel();
  running_ = true;
  outcome_ = CheckOutcome();
  table_.reset();
  // A value of -1 marks that no stream has started; elapsed() - max(0, streamStart_) then measures
  // from start().
  streamStart_ = -1;
  clock_.start();
  totalTimer_.start(timing_.total);
  // A base whose output mode yields no request cannot be checked, so it ends at once with the
  // not-covered finding.
  if (target_.role == CheckRole::Base && baseRequest(target_).empty()) {
    QStringList lines{QString::fromStdString(notCoveredFinding(target_))};
    running_ = false;
    totalTimer_.stop();
    // Reported from the event loop, as every other ending is.
    QTimer::singleShot(0, this, [this, lines] { emit finished(lines); });
    return;
  }
  // The first try is always NTRIP 2.0; afterAnswer() and onClosed() may step down to 1.0.
  connectTo(Phase::Request, 2);
}

void CasterCheck::cancel() {
  // Clearing running_ makes any later finish() return without emitting.
  running_ = false;
  for (QTimer *timer : {&answerTimer_, &streamTimer_, &totalTimer_, &ggaTimer_, &progressTimer_})
    timer->stop();
  dropSocket(socket_, this);
}

double CasterCheck::elapsed() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

void CasterCheck::connectTo(Phase phase, int version) {
  // Each connection starts on a fresh socket, so a 1.0 retry or a table request never reads
  // leftovers of the previous one.
  dropSocket(socket_, this);
  phase_ = phase;
  // The request phase resets only the answer and the version, keeping ggaSent and the rest. The
  // table phase leaves outcome_.answer untouched, so the stream's findings survive the table
  // request.
  if (phase == Phase::Request) {
    outcome_.version = version;
    outcome_.answer = CasterAnswer();
  } else {
    table_ = std::make_unique<CasterAnswer>();
  }
  socket_ = new QTcpSocket(this);
  connect(socket_, &QTcpSocket::connected, this, &CasterCheck::onConnected);
  connect(socket_, &QTcpSocket::readyRead, this, &CasterCheck::onReadyRead);
  connect(socket_, &QTcpSocket::disconnected, this, &CasterCheck::onClosed);
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) { onError(error); });
  answerTimer_.start(timing_.answer);
  // A port that is not a number gives 0 from toUShort().
  socket_->connectToHost(QString::fromStdString(target_.address), QString::fromStdString(target_.port).toUShort());
}

void CasterCheck::onConnected() {
  if (phase_ == Phase::Table) {
    socket_->write(bytes(tableRequest(target_)));
    return;
  }
  if (target_.role == CheckRole::Base) {
    socket_->write(bytes(baseRequest(target_)));
    return;
  }
  socket_->write(bytes(roverRequest(target_, outcome_.version)));
  std::string gga = ggaSentence(target_.sentence);
  // ggaSent records only whether a sentence exists, whatever the version. Only the 1.0 request
  // sends it in band here and repeats it on ggaTimer_.
  outcome_.ggaSent = !gga.empty();
  if (outcome_.version == 1 && !gga.empty()) {
    socket_->write(bytes(ggaInBand(target_)));
    ggaTimer_.start(timing_.ggaRepeat);
  }
}

void CasterCheck::onReadyRead() {
  if (socket_ == nullptr)
    return;
  QByteArray data = socket_->readAll();
  if (data.isEmpty())
    return;
  // The view borrows data's buffer, so it is valid only within this call.
  std::string_view view(data.constData(), static_cast<std::size_t>(data.size()));
  if (phase_ == Phase::Table) {
    table_->feed(view, elapsed());
    // In the table phase, any answer other than a source table ends the check. A finished table
    // ends it as Silent if the main answer was a stream, or Answered otherwise (the 404 path).
    if (table_->kind() != CasterAnswer::Kind::Incomplete && table_->kind() != CasterAnswer::Kind::Table)
      finish(CheckOutcome::Connection::Silent);
    else if (table_->tableEnded())
      finish(outcome_.answer.kind() == CasterAnswer::Kind::Stream ? CheckOutcome::Connection::Silent
                                                                  : CheckOutcome::Connection::Answered);
    return;
  }
  CasterAnswer::Kind before = outcome_.answer.kind();
  // Stream times are measured from the stream's start. For example, a head at 1.2 s and a chunk at
  // 3.5 s gives 2.3 s; before any stream, the time runs from start().
  outcome_.answer.feed(view, elapsed() - std::max(0.0, streamStart_));
  if (outcome_.answer.kind() == CasterAnswer::Kind::Incomplete)
    return;
  // The first complete head is handed to afterAnswer(); later chunks only test whether the answer
  // has seen enough.
  if (before == CasterAnswer::Kind::Incomplete) {
    afterAnswer();
    return;
  }
  if (outcome_.answer.kind() == CasterAnswer::Kind::Stream && sawEachTwice(outcome_.answer.stream()))
    finish(CheckOutcome::Connection::Answered);
  else if (outcome_.answer.kind() == CasterAnswer::Kind::Table && outcome_.answer.tableEnded())
    finish(CheckOutcome::Connection::Answered);
}

// The answer's head has come: go on reading, try the first version's request, or end.
void CasterCheck::afterAnswer() {
  answerTimer_.stop();
  CasterAnswer const &answer = outcome_.answer;
  // For a base, the head itself is the verdict.
  if (target_.role == CheckRole::Base) {
    finish(CheckOutcome::Connection::Answered);
    return;
  }
  bool icy = answer.status().form == StatusLine::Form::Icy;
  // An ICY status line or a 400 to the 2.0 request means the caster wants 1.0, so the request is
  // sent again with version 1.
  if (outcome_.version == 2 && (icy || (answer.kind() == CasterAnswer::Kind::Status && answer.status().code == 400))) {
    connectTo(Phase::Request, 1);
    return;
  }
  switch (answer.kind()) {
  case CasterAnswer::Kind::Stream:
    streamStart_ = elapsed();
    streamTimer_.start(timing_.stream);
    progressTimer_.start(timing_.progress);
    // The head's packet may already carry enough frames to decide.
    if (sawEachTwice(answer.stream()))
      finish(CheckOutcome::Connection::Answered);
    return;
  case CasterAnswer::Kind::Table:
    if (answer.tableEnded())
      finish(CheckOutcome::Connection::Answered);
    return;
  case CasterAnswer::Kind::Status:
    // On a 404, the table lets the findings suggest close mountpoint names.
    if (answer.status().code == 404) {
      askForTable();
      return;
    }
    finish(CheckOutcome::Connection::Answered);
    return;
  default:
    finish(CheckOutcome::Connection::Answered);
    return;
  }
}

// After a 404 or silence: the table says which names the caster has, and whether the mountpoint
// wants the rover's position.
void CasterCheck::askForTable() {
  // Stream reading stops here. The seconds read so far are frozen into outcome_.seconds before the
  // connection is replaced.
  streamTimer_.stop();
  progressTimer_.stop();
  ggaTimer_.stop();
  if (outcome_.answer.kind() == CasterAnswer::Kind::Stream)
    outcome_.seconds = elapsed() - std::max(0.0, streamStart_);
  connectTo(Phase::Table, 1);
}

void CasterCheck::onClosed() {
  if (socket_ == nullptr)
    return;
  // Bytes still buffered at the close are fed first; that call may end the check, hence the check
  // below.
  if (socket_->bytesAvailable() > 0)
    onReadyRead();
  if (socket_ == nullptr || !running_)
    return;
  if (phase_ == Phase::Table) {
    table_->end();
    finish(outcome_.answer.kind() == CasterAnswer::Kind::Stream ? CheckOutcome::Connection::Silent
                                                                : CheckOutcome::Connection::Answered);
    return;
  }
  CasterAnswer::Kind before = outcome_.answer.kind();
  outcome_.answer.end();
  // A 2.0 rover request closed without any answer is retried once as 1.0.
  if (outcome_.answer.kind() == CasterAnswer::Kind::NoAnswer && outcome_.version == 2 &&
      target_.role == CheckRole::Rover) {
    connectTo(Phase::Request, 1);
    return;
  }
  // A head that became complete only at the close still goes through afterAnswer(), which may
  // already end the check.
  if (before == CasterAnswer::Kind::Incomplete && outcome_.answer.kind() != CasterAnswer::Kind::NoAnswer &&
      outcome_.answer.kind() != CasterAnswer::Kind::Stream) {
    afterAnswer();
    if (!running_)
      return;
  }
  bool stream = outcome_.answer.kind() == CasterAnswer::Kind::Stream;
  // A stream that closed before every message type came twice is reported as Stopped.
  finish(stream && !sawEachTwice(outcome_.answer.stream()) ? CheckOutcome::Connection::Stopped
                                                           : CheckOutcome::Connection::Answered);
}

void CasterCheck::onError(int error) {
  if (socket_ == nullptr)
    return;
  switch (static_cast<QAbstractSocket::SocketError>(error)) {
  case QAbstractSocket::RemoteHostClosedError:
    onClosed();
    return;
  case QAbstractSocket::HostNotFoundError:
    finish(CheckOutcome::Connection::HostNotFound);
    return;
  case QAbstractSocket::ConnectionRefusedError:
    // A refusal of the table connection keeps the main answer as the verdict.
    if (phase_ == Phase::Table) {
      finish(CheckOutcome::Connection::Answered);
      return;
    }
    finish(CheckOutcome::Connection::Refused);
    return;
  default:
    outcome_.error = socket_->errorString().toStdString();
    if (phase_ == Phase::Table) {
      finish(outcome_.answer.kind() == CasterAnswer::Kind::Stream ? CheckOutcome::Connection::Silent
                                                                  : CheckOutcome::Connection::Answered);
      return;
    }
    // A stream that broke counts as Stopped; an error before any stream counts as Broken.
    if (outcome_.answer.kind() == CasterAnswer::Kind::Stream)
      outcome_.answer.end();
    finish(outcome_.answer.kind() == CasterAnswer::Kind::Stream ? CheckOutcome::Connection::Stopped
                                                                : CheckOutcome::Connection::Broken);
    return;
  }
}

QStringList CasterCheck::findings() const {
  // The copy lets a running stream show its seconds so far without changing state in a const
  // method.
  CheckOutcome outcome = outcome_;
  if (outcome.seconds == 0 && streamStart_ >= 0)
    outcome.seconds = elapsed() - streamStart_;
  return toList(target_.role == CheckRole::Rover ? roverFindings(target_, outcome) : baseFindings(target_, outcome));
}

void CasterCheck::finish(CheckOutcome::Connection connection) {
  // Only the first ending reports; calls after cancel() or a previous finish() are ignored.
  if (!running_)
    return;
  if (outcome_.seconds == 0 && streamStart_ >= 0)
    outcome_.seconds = elapsed() - streamStart_;
  if (phase_ == Phase::Request && outcome_.answer.kind() == CasterAnswer::Kind::Stream &&
      connection == CheckOutcome::Connection::Answered)
    outcome_.answer.end();
  if (phase_ == Phase::Request && outcome_.answer.kind() == CasterAnswer::Kind::Table)
    outcome_.table = parseSourceTable(outcome_.answer.table());
  // When both connections produced a table, the table request's answer wins, because it is
  // assigned last.
  if (table_ && table_->kind() == CasterAnswer::Kind::Table)
    outcome_.table = parseSourceTable(table_->table());
  outcome_.connection = connection;
  auto waited = connection == CheckOutcome::Connection::NoAnswer ? timing_.answer : timing_.stream;
  // The wait is given in whole seconds rounded half up, at least 1: 4500 ms gives 5, and 300 ms
  // gives 1.
  outcome_.waited = std::max(1, static_cast<int>((waited.count() + 500) / 1000));
  QStringList lines = findings();
  // Timers and the socket are stopped before the signal, so a slot that calls start() again begins
  // from a quiet state.
  cancel();
  emit finished(lines);
}

} // namespace caster
