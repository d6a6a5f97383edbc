/*
 * Decides one flash step from fastboot's events: Writing arms the rule, an OKAY succeeds only once
 * armed, FAILED or Error fails at once, and every other event stays Pending. failureText puts
 * FAILED's wrapper back around the reason.
 */
#include "flash_step_rule.h"

FlashStepRule::Verdict FlashStepRule::take(device::FastbootEvent const &event) {
  switch (event.kind) {
  case device::FastbootEvent::Kind::Writing:
    writing_ = true;
    return Verdict::Pending;
  case device::FastbootEvent::Kind::Okay:
    return writing_ ? Verdict::Succeeded : Verdict::Pending;
  case device::FastbootEvent::Kind::Failed:
  case device::FastbootEvent::Kind::Error:
    return Verdict::Failed;
  case device::FastbootEvent::Kind::Sending:
  case device::FastbootEvent::Kind::Waiting:
  case device::FastbootEvent::Kind::Finished:
    return Verdict::Pending;
  }
  return Verdict::Pending;
}

std::string failureText(device::FastbootEvent const &event) {
  if (event.kind == device::FastbootEvent::Kind::Failed)
    return "FAILED (" + event.reason + ")";
  return event.reason;
}
