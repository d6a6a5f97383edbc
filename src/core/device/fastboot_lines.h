// What fastboot says it does, read from the lines it prints on its error output. Today's tools
// print "Sending 'boot' (24576 KB)", "Sending sparse 'system' 2/7 (262140 KB)", "Writing 'boot'",
// each followed on the same line by "OKAY [  0.734s]" or "FAILED (remote: '...')", and
// "Finished. Total time: 3.201s", "< waiting for any device >", "fastboot: error: ...". Old tools
// print the same words in lower case, with "..." after the partition and the OKAY or FAILED on
// the next line. Lines beginning "(bootloader)" carry the device's own remarks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace device {

struct FastbootEvent {
  enum class Kind {
    Sending,  // partition, chunk and chunks (0 when not sparse), kilobytes (-1 when not given)
    Writing,  // partition
    Okay,     // the step before it succeeded
    Failed,   // the step before it failed; reason
    Error,    // fastboot gave up; reason
    Waiting,  // no device in fastboot mode yet
    Finished, // all steps done
  };
  Kind kind = Kind::Okay;
  std::string partition;
  int chunk = 0;
  int chunks = 0;
  long long kilobytes = -1;
  std::string reason;

  bool operator==(FastbootEvent const &) const = default;
};

// The events in `line`, in order. `line` may still be growing (no line end yet): a word counts
// only once it is complete, so reading a line again as it grows gives the earlier events first.
// A FAILED whose reason has not ended yet counts once the line has ended (`complete`).
std::vector<FastbootEvent> fastbootEvents(std::string_view line, bool complete = true);

// Follows fastboot's output as it arrives in chunks and reports each event once.
class FastbootLineReader {
public:
  std::vector<FastbootEvent> take(std::string_view chunk);

private:
  std::string line_;         // the line read so far, without its end
  std::size_t reported_ = 0; // events of line_ already reported
};

} // namespace device
