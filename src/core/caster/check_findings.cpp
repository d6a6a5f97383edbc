/*
 * Turns the outcome of a caster check into plain-English finding lines, verdict first, for a rover
 * or a base. roverLines() checks connection failures first, then branches on the answer's kind. A
 * stream gets a verdict built from the systems, MSM levels, station and rate, then the answer
 * line, then details of the station, antenna, satellites, messages, byte shares and damaged
 * frames. baseLines() reads the caster's status line for acceptance or refusal. Both pass through
 * masked() before they leave, and closestMountpoints() ranks source-table names by edit distance
 * to suggest a likely intended name.
 */
#include "check_findings.h"

#include "platform/interpreter_words.h"

#include "core/caster/great_circle.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <set>

namespace caster {

namespace {

// Decimals whatever the locale.
std::string fixed(double value, int decimals) {
  // std::to_chars ignores the locale, so the decimal point is always '.'. A value too long for the
  // 64-byte buffer yields "?".
  std::array<char, 64> text{};
  auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(text.data(), end) : std::string("?");
}

// "1", "2.5": one decimal at most.
std::string rounded(double value) {
  // For example, 2.04 becomes "2.0" and then "2", while 2.46 becomes "2.5".
  std::string text = fixed(value, 1);
  if (text.ends_with(".0"))
    text.resize(text.size() - 2);
  return text;
}

std::string percent(std::uint64_t part, std::uint64_t whole) {
  // A zero whole gives "0 %" instead of dividing by zero; 1 of 3 gives "33.3 %".
  return whole == 0 ? "0 %" : rounded(100.0 * static_cast<double>(part) / static_cast<double>(whole)) + " %";
}

std::string joined(std::vector<std::string> const &parts, std::string const &separator) {
  std::string text;
  for (std::string const &part : parts)
    text += (text.empty() ? "" : separator) + part;
  return text;
}

// The order technicians name the systems in.
constexpr std::array<Constellation, kConstellations> kShownOrder = {
    Constellation::Gps,  Constellation::Glonass, Constellation::Galileo, Constellation::BeiDou,
    Constellation::Qzss, Constellation::Sbas,    Constellation::NavIC};

// Relies on the enumerators doubling as positions in the per-system arrays.
std::size_t index(Constellation constellation) { return static_cast<std::size_t>(constellation); }

// Legacy observation messages count as the system seen, even without any MSM message.
bool legacyGps(StreamFindings const &f) { return f.has(1001) || f.has(1002) || f.has(1003) || f.has(1004); }
bool legacyGlonass(StreamFindings const &f) { return f.has(1009) || f.has(1010) || f.has(1011) || f.has(1012); }

std::vector<std::string> systemsSeen(StreamFindings const &f) {
  std::vector<std::string> systems;
  for (Constellation c : kShownOrder) {
    bool seen = f.msmLevels[index(c)].any() || (c == Constellation::Gps && legacyGps(f)) ||
                (c == Constellation::Glonass && legacyGlonass(f));
    if (seen)
      systems.emplace_back(constellationName(c));
  }
  return systems;
}

std::string levelsSeen(StreamFindings const &f) {
  // Bit 0 of each level set is ignored. The std::set merges levels across systems in ascending
  // order, so GPS MSM4 plus Galileo MSM4 and MSM7 give "MSM4, MSM7", followed by "1004/1012" if
  // those came.
  std::set<int> levels;
  for (auto const &bits : f.msmLevels)
    for (int level = 1; level <= 7; ++level)
      if (bits[static_cast<std::size_t>(level)])
        levels.insert(level);
  std::vector<std::string> names;
  for (int level : levels)
    names.push_back("MSM" + std::to_string(level));
  std::vector<std::string> legacy;
  for (int number : {1001, 1002, 1003, 1004, 1009, 1010, 1011, 1012})
    if (f.has(number))
      legacy.push_back(std::to_string(number));
  if (!legacy.empty())
    names.push_back(joined(legacy, "/"));
  return joined(names, ", ");
}

// "1 message/s per system"; empty when no observation message came twice.
std::string rateText(StreamFindings const &f) {
  // A set, so systems sending at the same rate give a single text.
  std::set<std::string> rates;
  for (auto const &[number, stats] : f.messages) {
    if (!isObservationMessage(number))
      continue;
    if (auto interval = stats.interval()) {
      // Worked cases: an interval of 0.2 s gives "5 message/s", 0.98 s gives "1 message/s", and 5
      // s gives "one message every 5 s".
      double perSecond = 1 / *interval;
      // Arrival times jitter: above two a second, whole numbers are what a base is set to.
      rates.insert(perSecond >= 1.95   ? std::to_string(static_cast<int>(perSecond + 0.5)) + " message/s"
                   : perSecond >= 0.95 ? rounded(perSecond) + " message/s"
                                       : "one message every " + rounded(*interval) + " s");
    }
  }
  if (rates.empty())
    return {};
  // Different rates read as, for example, "1 message/s or 5 message/s per system".
  return joined(std::vector<std::string>(rates.begin(), rates.end()), " or ") + " per system";
}

std::optional<double> distanceKm(CheckTarget const &target, Station const &station) {
  // Without a rover position there is no distance, and every caller then leaves it out.
  if (!target.rover)
    return {};
  Geodetic where = ecefToGeodetic(station.x, station.y, station.z);
  return greatCircleKm({where.latitude, where.longitude}, {target.rover->latitude, target.rover->longitude});
}

std::string hemisphere(double value, char positive, char negative) {
  // The sign becomes a letter: -33.5 gives "33.50000000° S".
  return fixed(std::abs(value), 8) + "° " + (value >= 0 ? positive : negative);
}

void streamDetails(CheckTarget const &target, CheckOutcome const &outcome, std::vector<std::string> &lines) {
  StreamFindings const &f = outcome.answer.stream();
  if (f.station) {
    Station const &s = *f.station;
    Geodetic where = ecefToGeodetic(s.x, s.y, s.z);
    std::string line = "Station " + std::to_string(s.id) + ": " + hemisphere(where.latitude, 'N', 'S') + ", " +
                       hemisphere(where.longitude, 'E', 'W') + ", " + fixed(where.height, 3) +
                       " m ellipsoidal height (WGS84)";
    if (s.antennaHeight)
      line += ", antenna height " + fixed(*s.antennaHeight, 4) + " m";
    lines.push_back(line + ".");
    // The distance line appears only when the rover's position is known. It warns beyond
    // kLongBaselineKm.
    if (auto km = distanceKm(target, s)) {
      std::string distance = "The station is " + rounded(*km) + " km from the rover";
      if (!target.roverSource.empty())
        distance += " (" + target.roverSource + ")";
      if (*km > kLongBaselineKm)
        distance += ": that is long for single-base RTK (over " + rounded(kLongBaselineKm) +
                    " km); a fix will be slow to come or will not come";
      lines.push_back(distance + ".");
    }
  }
  if (f.descriptors) {
    Descriptors const &d = *f.descriptors;
    std::string line = "Antenna \"" + d.antenna + "\"";
    if (!d.antennaSerial.empty())
      line += " (serial " + d.antennaSerial + ")";
    if (!d.receiver.empty())
      line += ", receiver \"" + d.receiver + "\" firmware \"" + d.firmware + "\"";
    lines.push_back(line + ".");
  }
  for (Constellation c : kShownOrder) {
    std::size_t i = index(c);
    // Systems seen only through legacy messages get no satellite line, since they have no MSM
    // level.
    if (f.msmLevels[i].none())
      continue;
    std::vector<std::string> levels;
    for (int level = 1; level <= 7; ++level)
      if (f.msmLevels[i][static_cast<std::size_t>(level)])
        levels.push_back("MSM" + std::to_string(level));
    lines.push_back(std::string(constellationName(c)) + ": " + std::to_string(f.satellites[i].count()) +
                    " satellites (" + joined(levels, ", ") + ").");
  }
  // The 1230 line appears only once some RTCM 3 message came, so an empty stream does not claim
  // "not seen".
  if (!f.messages.empty())
    lines.push_back(f.has(1230) ? "GLONASS code-phase biases (1230): present."
                                : "GLONASS code-phase biases (1230): not seen.");
  for (auto const &[number, stats] : f.messages) {
    std::string line = std::to_string(number) + " " + messageName(number) + ": " + std::to_string(stats.count);
    if (auto interval = stats.interval())
      line += ", every " + rounded(*interval) + " s";
    lines.push_back(line + ".");
  }
  // The rate appears only when time has passed: 12000 bytes in 4 s gives 3000 bytes/s.
  std::string bytes = std::to_string(f.bytes) + " bytes in " + rounded(outcome.seconds) + " s";
  if (outcome.seconds > 0)
    bytes += " (" + rounded(static_cast<double>(f.bytes) / outcome.seconds) + " bytes/s)";
  if (f.bytes > 0) {
    // Shares are taken of all bytes received, RTCM 3 frames first, then each other kind that
    // occurred.
    std::vector<std::string> shares{"RTCM 3 " + percent(f.frameBytes, f.bytes)};
    for (std::size_t k = 0; k < kOtherKinds; ++k)
      if (f.otherBytes[k] > 0)
        shares.push_back(std::string(otherKindName(static_cast<OtherKind>(k))) + " " +
                         percent(f.otherBytes[k], f.bytes));
    bytes += ": " + joined(shares, ", ");
  }
  lines.push_back(bytes + ".");
  if (f.badFrames > 0)
    lines.push_back(std::to_string(f.badFrames) + " frames failed their CRC check and were not used.");
  if (f.cutFrames > 0)
    lines.push_back("The last frame was cut off when the stream ended.");
  if (outcome.answer.brokenChunks())
    lines.push_back("The caster's chunked stream stopped decoding: a chunk size was not a number.");
}

std::string answerLine(CheckOutcome const &outcome) {
  CasterAnswer const &answer = outcome.answer;
  std::string request = outcome.version == 2 ? "NTRIP 2.0" : "NTRIP 1.0";
  // Only an HTTP status line gets the "HTTP " prefix; an ICY line is quoted as it came.
  std::string status =
      answer.status().form == StatusLine::Form::Http ? "HTTP " + answer.status().text : answer.status().text;
  if (status.empty())
    status = "a stream without a status line";
  std::string line = "Answer to the " + request + " request: " + status;
  if (answer.fields().chunked)
    line += ", chunked";
  if (!answer.fields().contentType.empty())
    line += ", " + answer.fields().contentType;
  return line + ".";
}

std::string noMountpoint(CheckTarget const &target, CheckOutcome const &outcome) {
  std::string verdict = "The caster has no mountpoint " + target.mountpoint + ".";
  // Suggestions need a parsed table. If the closest name differs only in case, the finding points
  // at case sensitivity instead of listing names.
  if (!outcome.table)
    return verdict;
  std::vector<std::string> close = closestMountpoints(*outcome.table, target.mountpoint);
  if (close.empty())
    return verdict;
  if (lowerAscii(close.front()) == lowerAscii(target.mountpoint))
    return "The caster has no mountpoint " + target.mountpoint + "; did you mean " + close.front() +
           "? Mountpoint names are case-sensitive.";
  return verdict + " The closest names in its table: " + joined(close, ", ") + ".";
}

std::optional<int> tableNmea(CheckTarget const &target, CheckOutcome const &outcome) {
  if (!outcome.table)
    return {};
  // The first record whose name matches exactly, case included, gives the NMEA field.
  for (StreamRecord const &s : outcome.table->streams)
    if (s.mountpoint == target.mountpoint)
      return s.nmea;
  return {};
}

std::string streamVerdict(CheckTarget const &target, CheckOutcome const &outcome) {
  // Verdicts are tried in order: observations seen, SSR only, other RTCM 3 only, mostly RTCM 2,
  // only frames with a bad CRC, and finally the largest other kind.
  StreamFindings const &f = outcome.answer.stream();
  std::vector<std::string> systems = systemsSeen(f);
  if (!systems.empty()) {
    std::string verdict = "Corrections OK: RTCM 3.x, " + joined(systems, " ") + " (" + levelsSeen(f) + ")";
    if (f.station) {
      verdict += ", station " + std::to_string(f.station->id);
      if (auto km = distanceKm(target, *f.station))
        verdict += " at " + rounded(*km) + " km";
    } else {
      verdict += ", no station position (1005/1006) yet";
    }
    if (std::string rate = rateText(f); !rate.empty())
      verdict += ", " + rate;
    return verdict + ".";
  }
  bool ssr = std::any_of(f.messages.begin(), f.messages.end(), [](auto const &m) { return isSsrMessage(m.first); });
  if (ssr)
    return "The stream carries no observations (only 1057–1068, 1240–1263 orbit and clock corrections): it is not "
           "for RTK.";
  if (!f.messages.empty()) {
    std::vector<std::string> numbers;
    for (auto const &[number, stats] : f.messages)
      numbers.push_back(std::to_string(number));
    return "The stream carries RTCM 3 but no observations (only " + joined(numbers, ", ") + "): it is not for RTK.";
  }
  std::uint64_t rtcm2 = f.otherBytes[static_cast<std::size_t>(OtherKind::Rtcm2)];
  // RTCM 2 wins only when it is more than half the bytes: 600 of 1000 qualifies, 500 does not.
  if (rtcm2 * 2 > f.bytes)
    return "The stream carries RTCM 2, not RTCM 3: a receiver that wants RTCM 3 cannot use it.";
  if (f.badFrames > 0)
    return "Every RTCM 3 frame failed its CRC check (" + std::to_string(f.badFrames) +
           " frames): the stream is damaged on its way.";
  // A tie keeps the lower kind index, and with no other bytes at all, kind 0 is named.
  std::size_t most = 0;
  for (std::size_t k = 1; k < kOtherKinds; ++k)
    if (f.otherBytes[k] > f.otherBytes[most])
      most = k;
  return "The stream carries no RTCM 3, only " + std::string(otherKindName(static_cast<OtherKind>(most))) + " (" +
         percent(f.otherBytes[most], f.bytes) + " of " + std::to_string(f.bytes) + " bytes).";
}

// What the caster quotes back could hold the password (or the login as sent): masked, so that it
// never reaches the pane or a saved log. Too short a password would mask ordinary words.
std::vector<std::string> masked(CheckTarget const &target, std::vector<std::string> lines) {
  std::vector<std::string> secrets;
  if (target.password.size() >= 4)
    secrets.push_back(target.password);
  if (!target.user.empty())
    secrets.push_back(base64(target.user + ':' + target.password));
  for (std::string &line : lines)
    for (std::string const &secret : secrets)
      for (std::size_t at = 0; (at = line.find(secret, at)) != std::string::npos;)
        line.replace(at, secret.size(), "(password)");
  return lines;
}

} // namespace

std::vector<std::string> closestMountpoints(SourceTable const &table, std::string const &mountpoint,
                                            std::size_t count) {
  // Both names are lowered, so the distance ignores case, while the exclusion below compares
  // exactly. A mountpoint differing only in case is therefore kept, with distance 0.
  std::string wanted = lowerAscii(mountpoint);
  // Edit distance between lower-case names.
  auto distance = [&](std::string const &name) {
    std::string other = lowerAscii(name);
    std::vector<std::size_t> row(other.size() + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
      row[j] = j;
    for (std::size_t i = 1; i <= wanted.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= other.size(); ++j) {
        std::size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (wanted[i - 1] == other[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    return row.back();
  };
  std::vector<std::pair<std::size_t, std::string>> ranked;
  for (StreamRecord const &s : table.streams)
    if (s.mountpoint != mountpoint)
      ranked.emplace_back(distance(s.mountpoint), s.mountpoint);
  // The stable sort keeps table order among names at the same distance.
  std::stable_sort(ranked.begin(), ranked.end(), [](auto const &a, auto const &b) { return a.first < b.first; });
  std::vector<std::string> names;
  // The allowed distance grows with the name: "RTCM3" allows 2, and an 8-letter name allows 4.
  std::size_t limit = std::max<std::size_t>(2, wanted.size() / 2);
  for (auto const &[d, name] : ranked) {
    // Since the list is sorted, the first name over the limit ends the search.
    if (names.size() == count || d > limit)
      break;
    names.push_back(name);
  }
  return names;
}

namespace {

// The finding of a connection that failed before any of the answer came, for rover and base alike;
// nothing when it got further.
std::optional<std::string> connectionFailure(CheckTarget const &target, CheckOutcome const &outcome) {
  std::string caster = target.caster();
  using C = CheckOutcome::Connection;
  switch (outcome.connection) {
  case C::HostNotFound:
    return "The caster address " + target.address + " cannot be found (" + caster + ").";
  case C::Refused:
    return caster + " refused the connection: no caster listens on that port.";
  case C::Broken:
    // Broken counts as a failure only when nothing at all was received; otherwise the answer's own
    // finding is used.
    if (outcome.answer.received() == 0)
      return "The connection to " + caster + " failed: " + outcome.error + ".";
    break;
  default:
    break;
  }
  return std::nullopt;
}

std::vector<std::string> roverLines(CheckTarget const &target, CheckOutcome const &outcome) {
  std::string caster = target.caster();
  CasterAnswer const &answer = outcome.answer;
  std::vector<std::string> lines;
  using C = CheckOutcome::Connection;
  if (std::optional<std::string> failure = connectionFailure(target, outcome))
    return {*failure};
  // A timeout with zero bytes received means the caster never answered, which is a different case
  // from a partial answer.
  if (outcome.connection == C::NoAnswer && answer.received() == 0)
    return {"No answer from " + caster + " within " + std::to_string(outcome.waited) + " s."};
  using K = CasterAnswer::Kind;
  switch (answer.kind()) {
  case K::Stream: {
    StreamFindings const &f = answer.stream();
    // A stream with zero bytes is the silent case. The hint depends on whether a GGA sentence went
    // out, and the table's NMEA field of 1 backs it up.
    if (f.bytes == 0) {
      if (outcome.ggaSent)
        lines.push_back("Connected and the GGA sentence sent, but nothing came in " + std::to_string(outcome.waited) +
                        " s: the caster may serve no station near that position, or the base is down.");
      else
        lines.push_back("Connected, but nothing came in " + std::to_string(outcome.waited) +
                        " s: this mountpoint may need the rover's position. Fill in 'NMEA to Caster' with a GGA "
                        "sentence.");
      if (tableNmea(target, outcome) == 1)
        lines.push_back("The source table says so: its NMEA field for " + target.mountpoint +
                        " is 1, the caster wants the rover's position.");
      lines.push_back(answerLine(outcome));
      return lines;
    }
    // A cut-off stream is stated before the verdict, which still describes what did arrive.
    if (outcome.connection == C::Stopped || outcome.connection == C::Broken)
      lines.push_back("The stream from " + caster + " stopped after " + std::to_string(answer.received()) + " bytes, " +
                      rounded(outcome.seconds) + " s into the check.");
    lines.push_back(streamVerdict(target, outcome));
    lines.push_back(answerLine(outcome));
    // The NMEA hint is shown only when no sentence is configured but the table says the mountpoint
    // wants one.
    if (!outcome.ggaSent && ggaSentence(target.sentence).empty() && tableNmea(target, outcome) == 1)
      lines.push_back("The source table's NMEA field for " + target.mountpoint + " is 1: send the rover's position.");
    streamDetails(target, outcome, lines);
    return lines;
  }
  case K::Table:
    lines.push_back(noMountpoint(target, outcome));
    lines.push_back(answerLine(outcome));
    return lines;
  case K::Status: {
    int code = answer.status().code;
    if (code == 401 || code == 403) {
      lines.push_back("The caster refused user ID or password for " + target.mountpoint + " (" + answer.status().text +
                      ").");
      if (target.user.empty())
        lines.push_back("No user ID was typed in.");
    } else if (code == 404) {
      lines.push_back(noMountpoint(target, outcome));
    } else {
      lines.push_back("The caster answered \"HTTP " + answer.status().text + "\" for " + target.mountpoint + ".");
    }
    lines.push_back(answerLine(outcome));
    return lines;
  }
  case K::Html:
    return {caster + " answered with a web page, not an NTRIP stream: check the address and port.",
            answerLine(outcome)};
  case K::Line:
    return {"The caster answered \"" + answer.status().text + "\", not an NTRIP stream."};
  case K::TooLong:
    return {"The caster's answer has no end of its headers within " + std::to_string(kMaxHead / 1024) +
            " KiB: it is no NTRIP caster."};
  case K::CutShort:
    return {"The connection to " + caster + " ended in the middle of the caster's answer (" +
            std::to_string(answer.received()) + " bytes)."};
  case K::NoAnswer:
    return {caster + " closed the connection without an answer, to both the NTRIP 2.0 and the 1.0 request."};
  case K::Incomplete:
    break;
  }
  // An Incomplete answer falls through to report how much of the head arrived.
  return {"No complete answer from " + caster + " within " + std::to_string(outcome.waited) + " s: only " +
          std::to_string(answer.received()) + " bytes of it came."};
}

std::vector<std::string> baseLines(CheckTarget const &target, CheckOutcome const &outcome) {
  std::string caster = target.caster();
  CasterAnswer const &answer = outcome.answer;
  using C = CheckOutcome::Connection;
  if (std::optional<std::string> failure = connectionFailure(target, outcome))
    return {*failure};
  StatusLine const &status = answer.status();
  std::string quoted = status.form == StatusLine::Form::Http ? "HTTP " + status.text : status.text;
  // The quoted status is shown only when something remains after the CR is removed.
  std::string line = withoutCr(quoted).empty() ? std::string() : " (\"" + quoted + "\")";
  std::string text = std::string(platform::trimmed(status.text));
  // Acceptance is tested first: an ICY line, a bare "OK" or an HTTP 200. Only then are refusal
  // texts and codes (401, 403, 409) matched.
  bool accepted = (status.form == StatusLine::Form::Icy) || text == "OK" ||
                  (status.form == StatusLine::Form::Http && status.code == 200);
  if (accepted)
    return {"The caster accepted the base for " + target.mountpoint + line + "."};
  if (text.starts_with("ERROR - Bad Password") || status.code == 401 || status.code == 403)
    return {"The caster refused the password for " + target.mountpoint + line + "."};
  if (text.starts_with("ERROR - Mount Point Taken or Invalid") || status.code == 409)
    return {"The mountpoint " + target.mountpoint + " is taken or invalid" + line + "."};
  // With no answer, the text distinguishes a timeout from a close by the caster.
  if (answer.kind() == CasterAnswer::Kind::NoAnswer || answer.received() == 0)
    return {outcome.connection == C::NoAnswer
                ? "No answer from " + caster + " within " + std::to_string(outcome.waited) + " s."
                : caster + " closed the connection without an answer."};
  if (answer.kind() == CasterAnswer::Kind::TooLong)
    return {"The caster's answer has no end of its headers within " + std::to_string(kMaxHead / 1024) +
            " KiB: it is no NTRIP caster."};
  return {"The caster answered \"" + quoted + "\" for " + target.mountpoint + "."};
}

} // namespace

std::vector<std::string> roverFindings(CheckTarget const &target, CheckOutcome const &outcome) {
  // Every rover and base finding goes through masked() before it leaves this file.
  return masked(target, roverLines(target, outcome));
}

std::vector<std::string> baseFindings(CheckTarget const &target, CheckOutcome const &outcome) {
  return masked(target, baseLines(target, outcome));
}

std::string notCoveredFinding(CheckTarget const &target) {
  return "The check covers only the NTRIP modes (\"ntrip1\" and \"http\"), not \"" + target.outputMode + "\".";
}

std::string findingsBlock(CheckTarget const &target, std::vector<std::string> const &findings) {
  // One header line naming the caster, mountpoint and role, then each finding indented by two
  // spaces and ended by a newline.
  std::string block = "Caster check: " + target.caster() + "/" + target.mountpoint + " (" +
                      (target.role == CheckRole::Rover ? "rover" : "base") + ")\n";
  for (std::string const &line : findings)
    block += "  " + line + "\n";
  return block;
}

} // namespace caster
