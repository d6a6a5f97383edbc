// The receiver's NMEA as the console shows it: every chunk of the console's output goes through
// the decoder, and the windows are told of changes at most a few times a second. Follows the
// receiver chosen in the Device menu: another choice, or the receiver going away, clears the state.
#pragma once

#include "core/gnss/nmea.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>
#include <string>

namespace console {
class Console;
}
namespace device {
class DeviceLink;
}
namespace console {
struct ConsoleChunk;
}

class GnssFeed : public QObject {
  Q_OBJECT

public:
  // Longest pause between two change notices while sentences arrive.
  static constexpr int kNoticeIntervalMs = 200;

  // `console` and `device` must outlive the feed.
  GnssFeed(console::Console &console, device::DeviceLink &device, QObject *parent = nullptr);

  gnss::FixState const &state() const { return decoder_.state(); }
  gnss::NmeaDecoder::Counts const &counts() const { return decoder_.counts(); }
  // Since the last sentence used; empty when none came since the start or the last clear.
  std::optional<qint64> msSinceSentence() const;

  // Takes console output; the chunks shown are fed on their own.
  void take(std::string_view bytes);
  void clear();

signals:
  // The state changed (at most every kNoticeIntervalMs), or was cleared.
  void changed();
  // Each fix as its GGA arrives.
  void fixTaken(gnss::Fix const &fix);

private:
  void chunkShown(console::ConsoleChunk const &chunk);
  void followReceiver();
  void notify();

  device::DeviceLink &device_;
  gnss::NmeaDecoder decoder_;
  QElapsedTimer sinceSentence_;
  QTimer noticeTimer_;
  bool noticeWaiting_ = false;
  std::string receiver_; // the chosen receiver's serial when last looked at
  bool connected_ = false;
};
