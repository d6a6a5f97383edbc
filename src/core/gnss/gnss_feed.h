// The receiver's NMEA as the console shows it: the chunks of the console's output that can hold a
// sentence go to a decoding thread of their own, so that decoding costs the window no more than a
// copy, and the windows are told of changes at most a few times a second. Follows the receiver
// chosen in the Device menu: another choice, or the receiver going away, clears the state.
#pragma once

#include "core/gnss/nmea.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace console {
class Console;
struct ConsoleChunk;
} // namespace console
namespace device {
class DeviceLink;
}

class GnssFeed : public QObject {
  Q_OBJECT

public:
  // Longest pause between two change notices while sentences arrive.
  static constexpr int kNoticeIntervalMs = 1000;
  // Chunk buffers kept for reuse.
  static constexpr std::size_t kSpareBuffers = 8;

  // `console` and `device` must outlive the feed.
  GnssFeed(console::Console &console, device::DeviceLink &device, QObject *parent = nullptr);
  // Stops the decoding thread and waits for it.
  ~GnssFeed() override;

  // The state as the decoder last reported it; a moment behind the output shown.
  gnss::FixState const &state() const { return state_; }
  gnss::NmeaDecoder::Counts const &counts() const { return counts_; }
  // Since the last sentence used; empty when none came since the start or the last clear.
  std::optional<qint64> msSinceSentence() const;

  // Takes console output, decoded on the decoding thread; the chunks shown are fed on their own.
  void take(std::string_view bytes);
  void clear();

signals:
  // The state changed (at most every kNoticeIntervalMs), or was cleared.
  void changed();
  // Each fix as its GGA arrives, in order.
  void fixTaken(gnss::Fix const &fix);

private:
  void chunkShown(console::ConsoleChunk const &chunk);
  void followReceiver();
  void notify();
  void decode();      // the decoding thread
  void takeResults(); // on the user-interface thread

  device::DeviceLink &device_;
  gnss::FixState state_;
  gnss::NmeaDecoder::Counts counts_;
  bool open_ = false; // a '$' came after the last line end handed over: the next chunk may end its sentence
  QElapsedTimer sinceSentence_;
  QTimer noticeTimer_;
  bool noticeWaiting_ = false;
  std::string receiver_; // the chosen receiver's serial when last looked at
  bool connected_ = false;

  // Shared with the decoding thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> input_;
  // Buffers the decoder is done with, kept with their room: a fresh megabyte for every chunk
  // would cost the window a page fault for every 4 KiB of it.
  std::vector<std::string> spare_;
  std::uint64_t generation_ = 0; // grows with every clear: results of an older one are dropped
  bool stopping_ = false;
  bool posted_ = false; // takeResults() is queued
  struct Results {
    std::optional<gnss::FixState> state;
    gnss::NmeaDecoder::Counts counts;
    std::vector<gnss::Fix> fixes;
    bool used = false; // a sentence was used
  } results_;
  std::thread worker_;
};
