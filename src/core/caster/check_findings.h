// The caster check's findings as the technician reads them: a verdict first, then the details.
// Built from what the check saw (the answer, how the connection went); no sockets here.
#pragma once

#include "core/caster/caster_answer.h"
#include "core/caster/check_request.h"
#include "core/caster/source_table.h"

#include <optional>
#include <string>
#include <vector>

namespace caster {

// How long the rover check waits for the answer and for the stream, in seconds.
inline constexpr int kAnswerSeconds = 10;
// The distance from the station beyond which single-base RTK suffers.
inline constexpr double kLongBaselineKm = 30;

struct CheckOutcome {
  enum class Connection {
    Answered,     // the caster answered; the check read it for as long as it needed
    HostNotFound, // the address could not be resolved
    Refused,      // nothing listens on the port
    NoAnswer,     // connected, but no byte of an answer within kAnswerSeconds
    Silent,       // answered with a stream, but no byte of it within kAnswerSeconds
    Stopped,      // the caster closed the connection or it broke in the middle of the stream
    Broken,       // the connection failed otherwise (error text in `error`)
  };
  Connection connection = Connection::Answered;
  int version = 2; // the NTRIP version of the request that got `answer`
  CasterAnswer answer;
  double seconds = 0;          // how long the stream was read
  int waited = kAnswerSeconds; // seconds the check waited for an answer or for the stream
  bool ggaSent = false;        // the rover's position went to the caster (header or in band)
  std::string error;
  // The caster's table, when it sent one or when the check asked for it after a 404 or silence.
  std::optional<SourceTable> table;
};

// Mountpoint names in `table` close to `mountpoint`: the same name in other letter case first,
// then names that differ in few letters; at most `count`.
std::vector<std::string> closestMountpoints(SourceTable const &table, std::string const &mountpoint,
                                            std::size_t count = 3);

// Verdict first, then details, one finding a line. Never holds the password.
std::vector<std::string> roverFindings(CheckTarget const &target, CheckOutcome const &outcome);
std::vector<std::string> baseFindings(CheckTarget const &target, CheckOutcome const &outcome);
// The verdict for the base modes the check does not cover.
std::string notCoveredFinding(CheckTarget const &target);

// The block for the console pane: "Caster check: ADDRESS:PORT/MOUNT (rover)" and the findings,
// indented under it.
std::string findingsBlock(CheckTarget const &target, std::vector<std::string> const &findings);

} // namespace caster
