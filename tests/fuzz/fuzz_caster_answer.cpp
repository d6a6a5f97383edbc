// A caster's answer reads the same whole or cut anywhere, and the findings built from it, for
// either role, never hold the password.
#include "core/caster/caster_answer.h"
#include "core/caster/check_findings.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Feeds the bytes in pieces of `step`, then calls end() so a pending part is settled. A step
// larger than the input gives a single feed, which is the reference reading.
caster::CasterAnswer read(std::string_view bytes, std::size_t step) {
  caster::CasterAnswer answer(4096);
  for (std::size_t at = 0; at < bytes.size(); at += step)
    answer.feed(bytes.substr(at, step), 0);
  answer.end();
  return answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size == 0)
    return 0;
  std::size_t step = 1 + data[0] % 17;
  std::string_view bytes(reinterpret_cast<char const *>(data) + 1, size - 1);
  caster::CasterAnswer whole = read(bytes, bytes.size() + 1);
  // Besides matching the whole reading, received() must count every byte fed, with none dropped or
  // counted twice.
  if (!(read(bytes, step) == whole) || whole.received() != bytes.size())
    std::abort();

  caster::CheckTarget target;
  target.address = "caster.example";
  target.port = "2101";
  target.mountpoint = "MOUNT";
  target.user = "user";
  // The password is a marker that no finding line may contain, for either role.
  target.password = "\x01password\x02";
  target.rover = caster::CheckTarget::Position{50, 7};
  caster::CheckOutcome outcome;
  outcome.answer = whole;
  outcome.seconds = 1;
  // The source table is parsed only for a table answer. Other kinds leave outcome.table as
  // default-built.
  if (whole.kind() == caster::CasterAnswer::Kind::Table)
    outcome.table = caster::parseSourceTable(whole.table());
  for (auto const &findings : {caster::roverFindings(target, outcome), caster::baseFindings(target, outcome)})
    for (std::string const &line : findings)
      if (line.find(target.password) != std::string::npos)
        std::abort();
  return 0;
}
