#include "gnss_feed.h"

#include "core/console/console.h"
#include "core/device/device_link.h"

#include <algorithm>

GnssFeed::GnssFeed(console::Console &console, device::DeviceLink &device, QObject *parent)
    : QObject(parent), device_(device) {
  decoder_.onFix = [this](gnss::Fix const &fix) { emit fixTaken(fix); };
  noticeTimer_.setSingleShot(true);
  noticeTimer_.setInterval(kNoticeIntervalMs);
  connect(&noticeTimer_, &QTimer::timeout, this, [this] {
    if (std::exchange(noticeWaiting_, false)) {
      emit changed();
      noticeTimer_.start();
    }
  });
  connect(&console, &console::Console::chunkShown, this, &GnssFeed::chunkShown);
  connect(&device, &device::DeviceLink::receiversChanged, this, &GnssFeed::followReceiver);
  connect(&device, &device::DeviceLink::stateChanged, this, &GnssFeed::followReceiver);
  receiver_ = device.chosenReceiver();
  connected_ = device.isConnected();
}

void GnssFeed::chunkShown(console::ConsoleChunk const &chunk) {
  // Receivers print NMEA on the output; the error stream would only cut its lines.
  if (chunk.pipeIndex == 0)
    take(chunk.raw);
}

void GnssFeed::take(std::string_view bytes) {
  std::uint64_t before = decoder_.revision();
  decoder_.feed(bytes);
  if (decoder_.revision() == before)
    return;
  sinceSentence_.start();
  notify();
}

void GnssFeed::notify() {
  if (noticeTimer_.isActive()) {
    noticeWaiting_ = true;
    return;
  }
  emit changed();
  noticeTimer_.start();
}

std::optional<qint64> GnssFeed::msSinceSentence() const {
  if (!sinceSentence_.isValid())
    return std::nullopt;
  return sinceSentence_.elapsed();
}

void GnssFeed::clear() {
  decoder_.reset();
  sinceSentence_.invalidate();
  noticeTimer_.stop();
  noticeWaiting_ = false;
  emit changed();
}

void GnssFeed::followReceiver() {
  std::string const &chosen = device_.chosenReceiver();
  bool const attached =
      chosen.empty() || std::any_of(device_.receivers().begin(), device_.receivers().end(),
                                    [&](device::adbhost::Device const &d) { return d.serial == chosen; });
  bool const wasConnected = std::exchange(connected_, device_.isConnected());
  bool const other = chosen != receiver_;
  receiver_ = chosen;
  // What was shown came from the receiver that was chosen, or was connected, until now.
  if (other || !attached || (wasConnected && !connected_))
    clear();
}
