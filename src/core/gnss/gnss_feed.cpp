/*
 * Hands the console's standard-output chunks to a worker thread that runs the NMEA decoder, brings
 * the decoded state back to the user-interface thread in one queued call, and rate-limits change
 * notices. take() copies chunks into input_ under mutex_, reusing buffers from spare_. decode()
 * swaps the whole queue out, decodes without holding the lock and fills results_. takeResults()
 * publishes those results. generation_, raised by clear(), lets the worker drop work it began for
 * a receiver that is no longer followed.
 */
#include "gnss_feed.h"

#include "core/console/console.h"
#include "core/device/device_link.h"

#include <algorithm>

GnssFeed::GnssFeed(console::Console &console, device::DeviceLink &device, QObject *parent)
    : QObject(parent), device_(device) {
  noticeTimer_.setSingleShot(true);
  noticeTimer_.setInterval(kNoticeIntervalMs);
  // When the timer ends with a notice held back, that notice is sent and the timer restarts, so
  // steady input gives one changed() per interval; with nothing held back the timer just stops.
  connect(&noticeTimer_, &QTimer::timeout, this, [this] {
    if (std::exchange(noticeWaiting_, false)) {
      emit changed();
      noticeTimer_.start();
    }
  });
  connect(&console, &console::Console::chunkShown, this, &GnssFeed::chunkShown);
  connect(&device, &device::DeviceLink::receiversChanged, this, &GnssFeed::followReceiver);
  connect(&device, &device::DeviceLink::stateChanged, this, &GnssFeed::followReceiver);
  // Taken now so that the first followReceiver() call compares against the current choice rather
  // than an empty one.
  receiver_ = device.chosenReceiver();
  connected_ = device.isConnected();
  // Started last, once every member the thread reads is set up.
  worker_ = std::thread(&GnssFeed::decode, this);
}

GnssFeed::~GnssFeed() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void GnssFeed::chunkShown(console::ConsoleChunk const &chunk) {
  // Receivers print NMEA on the output; the error stream would only cut its lines.
  if (chunk.pipeIndex == 0)
    take(chunk.raw);
}

void GnssFeed::take(std::string_view bytes) {
  // A chunk without '$' changes nothing while no sentence is open: the decoder would only look
  // for the next '$'. Any line end closes a sentence.
  bool const dollar = bytes.find('$') != std::string_view::npos;
  if (!dollar && !open_)
    return;
  std::size_t const lineEnd = bytes.rfind('\n');
  // Example: a chunk ending "\n$GPGGA,12" has a '$' after its last line end, so open_ becomes
  // true; a next chunk "3*4F\r\n" has no '$' but is still queued, and since no '$' follows its
  // line end, open_ turns false.
  open_ = lineEnd == std::string_view::npos ? open_ || dollar : bytes.find('$', lineEnd + 1) != std::string_view::npos;
  {
    std::lock_guard lock(mutex_);
    std::string copy;
    if (!spare_.empty()) {
      // A reused buffer keeps its capacity, so the assign below usually needs no fresh allocation.
      copy = std::move(spare_.back());
      spare_.pop_back();
    }
    copy.assign(bytes);
    input_.push_back(std::move(copy));
  }
  wake_.notify_one();
}

void GnssFeed::decode() {
  gnss::NmeaDecoder decoder;
  std::vector<gnss::Fix> fixes;
  decoder.onFix = [&](gnss::Fix const &fix) { fixes.push_back(fix); };
  std::uint64_t decoded = 0; // the generation the decoder holds
  std::unique_lock lock(mutex_);
  for (;;) {
    // The predicate also covers spurious wakeups and a notify sent before the wait began.
    wake_.wait(lock, [this] { return stopping_ || !input_.empty(); });
    if (stopping_)
      return;
    // Checked under the lock; clear() empties input_ when it raises generation_, so every chunk
    // swapped out next belongs to the new generation.
    if (decoded != generation_) {
      decoder.reset();
      decoded = generation_;
    }
    std::deque<std::string> pieces;
    pieces.swap(input_);
    lock.unlock();
    // The revision only tells whether any sentence was used in this batch; when none was, nothing
    // is published.
    std::uint64_t const before = decoder.revision();
    for (std::string const &piece : pieces)
      decoder.feed(piece);
    bool const used = decoder.revision() != before;
    std::optional<gnss::FixState> state;
    if (used)
      state = decoder.state();
    lock.lock();
    // Buffers beyond kSpareBuffers are freed along with `pieces` at the end of the iteration.
    for (std::string &piece : pieces)
      if (spare_.size() < kSpareBuffers)
        spare_.push_back(std::move(piece));
    // A clear while this ran: what was decoded belongs to the receiver before.
    if (decoded != generation_) {
      fixes.clear();
      continue;
    }
    if (!used)
      continue;
    results_.state = std::move(state);
    results_.counts = decoder.counts();
    results_.fixes.insert(results_.fixes.end(), fixes.begin(), fixes.end());
    results_.used = true;
    fixes.clear();
    // Only one takeResults() is queued at a time; later batches gather into results_ until it
    // runs, with state and counts replaced and fixes appended.
    if (!std::exchange(posted_, true))
      QMetaObject::invokeMethod(this, &GnssFeed::takeResults, Qt::QueuedConnection);
  }
}

void GnssFeed::takeResults() {
  Results results;
  {
    std::lock_guard lock(mutex_);
    // Taking the results and clearing posted_ in one locked step lets the worker queue a new call
    // for anything it adds after this point.
    results = std::exchange(results_, Results());
    posted_ = false;
  }
  if (!results.used)
    return;
  // state is always set when used is true, because the worker fills both together.
  state_ = std::move(*results.state);
  counts_ = results.counts;
  sinceSentence_.start();
  for (gnss::Fix const &fix : results.fixes)
    emit fixTaken(fix);
  notify();
}

void GnssFeed::notify() {
  // Within the interval the notice is held back, and the timer's timeout sends it.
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
  {
    std::lock_guard lock(mutex_);
    // A raised generation makes the worker drop a batch it is decoding now and reset its decoder
    // before the next one.
    ++generation_;
    input_.clear();
    results_ = Results();
  }
  open_ = false;
  state_ = gnss::FixState();
  counts_ = gnss::NmeaDecoder::Counts();
  sinceSentence_.invalidate();
  noticeTimer_.stop();
  noticeWaiting_ = false;
  emit changed();
}

void GnssFeed::followReceiver() {
  std::string const &chosen = device_.chosenReceiver();
  // With no receiver chosen, it counts as attached; otherwise its serial must be among the
  // device's receivers.
  bool const attached =
      chosen.empty() || std::any_of(device_.receivers().begin(), device_.receivers().end(),
                                    [&](device::adbhost::Device const &d) { return d.serial == chosen; });
  // The exchange keeps the old connection state for the comparison below and stores the new one.
  bool const wasConnected = std::exchange(connected_, device_.isConnected());
  bool const other = chosen != receiver_;
  receiver_ = chosen;
  // What was shown came from the receiver that was chosen, or was connected, until now.
  if (other || !attached || (wasConnected && !connected_))
    clear();
}
