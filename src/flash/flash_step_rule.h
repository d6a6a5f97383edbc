// How fastboot's report decides one flash step, for the console's sequence and for each receiver
// of a bench alike: the OKAY that follows the write is the step's success (an OKAY before the
// write only ended the sending); FAILED, or fastboot's own "fastboot: error:", is its failure.
#pragma once

#include "core/device/fastboot_lines.h"

#include <string>

class FlashStepRule {
public:
  enum class Verdict { Pending, Succeeded, Failed };

  // A new step: nothing of fastboot's report read yet.
  void restart() { writing_ = false; }
  Verdict take(device::FastbootEvent const &event);
  // fastboot announced the write of this step.
  bool writing() const { return writing_; }

private:
  bool writing_ = false;
};

// fastboot's reason for a failed step as it printed it: "FAILED (remote: '...')", or what followed
// "fastboot: error:".
std::string failureText(device::FastbootEvent const &event);
