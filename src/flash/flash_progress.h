// How far a flash sequence has come, read from fastboot's steps, as a percentage and in words.
// Each partition to flash has an equal share of the whole; inside a partition (or each sparse
// chunk of it), sending moves to 30 % of the share, writing to 85 %, and the OKAY after the write
// to all of it.
#pragma once

#include "core/device/fastboot_lines.h"

#include <string>

class FlashProgress {
public:
  // A new sequence that will flash `partitions` partitions.
  void start(int partitions);
  // The next partition begins.
  void beginPartition(std::string const &name);
  // Follows one of fastboot's steps; true when the percentage or the words changed.
  bool take(device::FastbootEvent const &event);
  // The receiver has not shown up in fastboot mode for `seconds`.
  void waiting(int seconds);
  // The partition under way is done, whatever fastboot said about it.
  void endPartition();

  int percent() const;
  // "Sending system (2 of 7, 262 MB)…", "Writing boot…", "Waiting for the receiver in fastboot
  // mode… 0:12" (UTF-8).
  std::string const &words() const { return words_; }

private:
  int shares_ = 1;
  int started_ = 0; // partitions begun, the one under way included
  std::string partition_;
  int chunk_ = 1, chunks_ = 1;
  double part_ = 0; // how far the chunk under way has come, 0 to 1
  bool writing_ = false;
  std::string words_;
};

// "4 KB", "24 MB", "1.2 GB": fastboot's kilobytes in the unit a person reads best.
std::string sizeInWords(long long kilobytes);
