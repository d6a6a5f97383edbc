#include "flash_step_rule.h"

FlashStepRule::Verdict FlashStepRule::take(FastbootEvent const &event) {
  switch (event.kind) {
  case FastbootEvent::Kind::Writing:
    writing_ = true;
    return Verdict::Pending;
  case FastbootEvent::Kind::Okay:
    return writing_ ? Verdict::Succeeded : Verdict::Pending;
  case FastbootEvent::Kind::Failed:
  case FastbootEvent::Kind::Error:
    return Verdict::Failed;
  case FastbootEvent::Kind::Sending:
  case FastbootEvent::Kind::Waiting:
  case FastbootEvent::Kind::Finished:
    return Verdict::Pending;
  }
  return Verdict::Pending;
}

std::string failureText(FastbootEvent const &event) {
  if (event.kind == FastbootEvent::Kind::Failed)
    return "FAILED (" + event.reason + ")";
  return event.reason;
}
