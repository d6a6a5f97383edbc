// The caster check's figures: how fast the RTCM 3 scanner decodes real frames, how soon after the
// first complete frame of each message type the findings name it, and how long the options dialog
// goes without answering while it checks a caster that drips its stream one byte at a time.
//
//   caster_bench DATA_DIR     (about 10 s; DATA_DIR holds rtcm3-pygpsdata-RTCM3.log)
#include "core/caster/caster_check.h"
#include "core/caster/rtcm3.h"
#include "gap_meter.h"
#include "main/application.h"
#include "ntrip/ntrip_options_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// The frames of the capture, without the NMEA and u-blox bytes around them.
std::vector<QByteArray> framesOf(QByteArray const &capture) {
  std::vector<QByteArray> frames;
  for (qsizetype at = 0; at + 6 <= capture.size();) {
    if (static_cast<unsigned char>(capture[at]) != 0xd3) {
      ++at;
      continue;
    }
    qsizetype length =
        ((static_cast<unsigned char>(capture[at + 1]) & 3) << 8) | static_cast<unsigned char>(capture[at + 2]);
    QByteArray frame = capture.mid(at, length + 6);
    if (frame.size() == length + 6 && caster::crc24q(std::string_view(frame.constData(), frame.size())) == 0) {
      frames.push_back(frame);
      at += frame.size();
    } else {
      ++at;
    }
  }
  return frames;
}

int number(QByteArray const &frame) {
  return (static_cast<unsigned char>(frame[3]) << 4) | (static_cast<unsigned char>(frame[4]) >> 4);
}

char const *verdict(bool met) { return met ? "met" : "NOT MET"; }

double decodingSpeed(std::vector<QByteArray> const &frames) {
  std::string stream;
  while (stream.size() < 10u << 20)
    for (QByteArray const &frame : frames)
      stream.append(frame.constData(), static_cast<std::size_t>(frame.size()));
  // The fastest of five passes: the machine's other work only ever slows a pass down.
  double fastest = 1e9;
  for (int pass = 0; pass < 5; ++pass) {
    caster::StreamScanner scanner;
    QElapsedTimer clock;
    clock.start();
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t at = 0; at < stream.size(); at += kPiece)
      scanner.feed(std::string_view(stream).substr(at, kPiece), 0);
    scanner.finish();
    fastest = std::min(fastest, static_cast<double>(clock.nsecsElapsed()) / 1e9);
    if (scanner.findings().frameBytes != stream.size())
      std::fprintf(stderr, "the scanner lost frames\n");
  }
  return static_cast<double>(stream.size()) / 1e6 / fastest;
}

// A caster that answers each client's request "ICY 200 OK" and then, every `interval` ms, writes
// the piece `piece` gives for the number of pieces sent before it.
void dripToClients(QTcpServer &server, int interval, Qt::TimerType type, std::function<QByteArray(std::size_t)> piece) {
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, interval, type, piece] {
    QTcpSocket *socket = server.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, interval, type, piece] {
      socket->readAll();
      if (socket->property("answered").toBool())
        return;
      socket->setProperty("answered", true);
      socket->write("ICY 200 OK\r\n\r\n");
      auto *timer = new QTimer(socket);
      timer->setTimerType(type);
      auto next = std::make_shared<std::size_t>(0);
      QObject::connect(timer, &QTimer::timeout, socket, [socket, piece, next] {
        socket->write(piece((*next)++));
        socket->flush();
      });
      timer->start(interval);
    });
  });
}

// A caster that sends each frame of an epoch 80 ms after the one before, one epoch a second,
// noting when each message number first went out.
double slowestVerdict(std::vector<QByteArray> const &frames) {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  QElapsedTimer clock;
  clock.start();
  std::map<int, qint64> sent, named;
  dripToClients(server, 80, Qt::CoarseTimer, [&](std::size_t next) {
    QByteArray const &frame = frames[next % frames.size()];
    sent.try_emplace(number(frame), clock.nsecsElapsed());
    return frame;
  });
  caster::CheckTarget target;
  target.address = "127.0.0.1";
  target.port = std::to_string(server.serverPort());
  target.mountpoint = "BENCH";
  caster::CasterCheck check(target);
  auto take = [&](QStringList const &findings) {
    qint64 now = clock.nsecsElapsed();
    for (auto const &[n, when] : sent)
      if (!named.contains(n) && findings.join('\n').contains(QStringLiteral("\n%1 ").arg(n)))
        named[n] = now;
  };
  bool done = false;
  QObject::connect(&check, &caster::CasterCheck::progress, take);
  QObject::connect(&check, &caster::CasterCheck::finished, [&](QStringList const &findings) {
    take(findings);
    done = true;
  });
  check.start();
  while (!done)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  double slowest = 0;
  for (auto const &[n, when] : sent)
    slowest = std::max(slowest, named.contains(n) ? double(named[n] - when) / 1e9 : 99.0);
  return slowest;
}

// The dialog's check against a caster that writes its stream one byte a millisecond; the longest
// gap between two ticks of a 5 ms timer while it runs.
double longestGap(std::vector<QByteArray> const &frames, double *checkSeconds) {
  QByteArray stream;
  for (QByteArray const &frame : frames)
    stream += frame;
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  dripToClients(server, 1, Qt::PreciseTimer,
                [&](std::size_t at) { return stream.mid(qsizetype(at % std::size_t(stream.size())), 1); });

  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  qputenv("COMSPEC", "/bin/sh");
  // Port 0 is no port: the program follows no adb server, not the machine's own.
  qputenv("ANDROID_ADB_SERVER_PORT", "0");
  auto app = std::make_unique<Application>(dir.filePath(QStringLiteral("bench.ini")));
  NtripOptionsDialog &dialog = app->ntripDialog();
  GapMeter gaps;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.addressBox->setEditText(QStringLiteral("127.0.0.1"));
    dialog.portEdit->setText(QString::number(server.serverPort()));
    dialog.mountpointBox->setEditText(QStringLiteral("BENCH"));
    gaps.start();
    dialog.checkButton->click();
    auto *watch = new QTimer(&dialog);
    QObject::connect(watch, &QTimer::timeout, &dialog, [&] {
      if (!dialog.checkRunning())
        dialog.done(QDialog::Rejected);
    });
    watch->start(50);
  });
  dialog.openAs(NtripRole::Rover);
  gaps.stop();
  *checkSeconds = gaps.elapsedSeconds();
  app.reset();
  return gaps.longestMs();
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication qtApp(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: caster_bench DATA_DIR\n");
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/rtcm3-pygpsdata-RTCM3.log"));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
    return 2;
  }
  std::vector<QByteArray> frames = framesOf(file.readAll());

  double speed = decodingSpeed(frames);
  std::printf("decoding 10 MB of real frames (fastest of five passes): %.0f MB/s (target >= 200 MB/s): %s\n", speed,
              verdict(speed >= 200));
  double slowest = slowestVerdict(frames);
  std::printf("findings name each message type after its first complete frame, slowest of %zu: %.2f s "
              "(target <= 1 s): %s\n",
              frames.size(), slowest, verdict(slowest <= 1));
  double checkSeconds = 0;
  double gap = longestGap(frames, &checkSeconds);
  std::printf("longest gap between two ticks of a 5 ms timer in the dialog checking a dripping caster: %.1f ms "
              "(target < 50 ms): %s\n",
              gap, verdict(gap < 50));
  std::printf("that check took %.1f s (it ends once each message type has come twice, at most 15 s)\n", checkSeconds);
  return 0;
}
