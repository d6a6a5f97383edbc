/*
 * Turns fastboot's steps into a percentage and a line of words for a whole flash sequence. start
 * fixes how many equal shares there are, beginPartition opens the next share with one chunk and no
 * progress, take moves the chunk number and the fraction of the chunk as Sending, Writing and OKAY
 * arrive, and endPartition fills the share whatever was reported. percent() is rebuilt each time
 * from partitions begun, chunk and fraction. words_ holds the latest sentence, which waiting()
 * replaces with a clock.
 */
#include "flash_progress.h"

#include <algorithm>
#include <cstdio>

namespace {

// Fractions of one chunk; percent() adds them to the chunks already done.
constexpr double kSent = 0.30;
constexpr double kWriting = 0.85;
constexpr char const *kEllipsis = "\u2026";

} // namespace

std::string sizeInWords(long long kilobytes) {
  char text[32];
  // Megabytes round to the nearest, e.g. 262144 KB gives (262144+500)/1000 = 262 MB; 999 KB stays
  // "999 KB" and 1200000 KB gives "1.2 GB".
  if (kilobytes < 1000)
    std::snprintf(text, sizeof text, "%lld KB", kilobytes);
  else if (kilobytes < 1000 * 1000)
    std::snprintf(text, sizeof text, "%lld MB", (kilobytes + 500) / 1000);
  else
    std::snprintf(text, sizeof text, "%.1f GB", double(kilobytes) / 1e6);
  return text;
}

void FlashProgress::start(int partitions) {
  *this = FlashProgress();
  // At least one share, so percent() never divides by zero when no partition is ticked.
  shares_ = std::max(1, partitions);
}

void FlashProgress::beginPartition(std::string const &name) {
  // Capped at shares_, so a partition begun beyond the count cannot push the percentage past 100.
  started_ = std::min(started_ + 1, shares_);
  partition_ = name;
  chunk_ = chunks_ = 1;
  part_ = 0;
  writing_ = false;
  words_.clear();
}

void FlashProgress::endPartition() {
  chunk_ = chunks_;
  part_ = 1;
  writing_ = false;
}

bool FlashProgress::take(device::FastbootEvent const &event) {
  int const before = percent();
  std::string const wordsBefore = words_;
  switch (event.kind) {
  case device::FastbootEvent::Kind::Sending: {
    if (event.chunks > 0) {
      chunk_ = std::max(1, event.chunk);
      // chunks_ is kept at least chunk_, so the fraction inside the partition stays at or below 1.
      chunks_ = std::max(chunk_, event.chunks);
    }
    part_ = kSent;
    writing_ = false;
    std::string detail;
    if (event.chunks > 0)
      detail = std::to_string(chunk_) + " of " + std::to_string(chunks_);
    if (event.kilobytes >= 0)
      detail += (detail.empty() ? "" : ", ") + sizeInWords(event.kilobytes);
    words_ = "Sending " + event.partition + (detail.empty() ? "" : " (" + detail + ")") + kEllipsis;
    break;
  }
  case device::FastbootEvent::Kind::Writing:
    part_ = kWriting;
    writing_ = true;
    words_ = "Writing " + event.partition + kEllipsis;
    break;
  case device::FastbootEvent::Kind::Okay:
    // An OKAY before Writing only ended the sending, so the bar does not jump to the end of the
    // chunk.
    if (writing_)
      part_ = 1;
    break;
  case device::FastbootEvent::Kind::Failed:
  case device::FastbootEvent::Kind::Error:
  case device::FastbootEvent::Kind::Waiting:
  case device::FastbootEvent::Kind::Finished:
    break;
  }
  return percent() != before || words_ != wordsBefore;
}

void FlashProgress::waiting(int seconds) {
  char clock[16];
  // 75 seconds gives "1:15".
  std::snprintf(clock, sizeof clock, "%d:%02d", seconds / 60, seconds % 60);
  words_ = std::string("Waiting for the receiver in fastboot mode") + kEllipsis + " " + clock;
}

int FlashProgress::percent() const {
  if (started_ == 0)
    return 0;
  // With 3 shares, the 2nd partition begun, chunk 2 of 4 and part_ 0.30: inPartition = (1 + 0.3) /
  // 4 = 0.325, and the result is int(100 * 1.325 / 3) = 44.
  double inPartition = (double(chunk_ - 1) + part_) / double(chunks_);
  return int(100.0 * (double(started_ - 1) + inPartition) / double(shares_));
}
