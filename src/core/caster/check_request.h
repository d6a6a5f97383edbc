// What the caster check sends: the rover's NTRIP 2.0 and 1.0 requests and the base's SOURCE and
// POST requests, built from the values typed into the options dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace caster {

enum class CheckRole { Rover, Base };

// The base's output modes as the dialog names them; the check covers only the NTRIP ones.
enum class BaseMode { Http, Ntrip1, Rtsp, Udp, Unknown };
BaseMode baseMode(std::string_view text);

struct CheckTarget {
  CheckRole role = CheckRole::Rover;
  std::string address;
  std::string port;
  std::string mountpoint;
  std::string user;
  std::string password;
  std::string sentence;   // the rover's GGA sentence, or empty
  std::string outputMode; // the base's "http", "ntrip1", "rtsp" or "udp"
  // Where the rover is, for the distance to the station: the receiver's own fix or the sentence's.
  struct Position {
    double latitude = 0;
    double longitude = 0;
  };
  std::optional<Position> rover;
  std::string roverSource; // where `rover` comes from, as the findings name it

  std::string caster() const { return address + ':' + port; }
};

// "NTRIP Rovanta/<version>", the agent every request names.
std::string agentName();

std::string base64(std::string_view bytes);

// The sentence field when it holds a GGA sentence ("$..GGA,"), trimmed; empty otherwise.
std::string ggaSentence(std::string_view field);

// The rover's request, NTRIP `version` 2 or 1. Version 1 carries no GGA: it follows the request
// in band (ggaInBand).
std::string roverRequest(CheckTarget const &target, int version);
// The GGA sentence as sent in band after the 1.0 request, with CR LF; empty without a sentence.
std::string ggaInBand(CheckTarget const &target);

// The base's request for its output mode; empty for the modes the check does not cover.
std::string baseRequest(CheckTarget const &target);

// The request for the caster's source table ("GET /"), NTRIP 1.0, to read a mountpoint's NMEA field.
std::string tableRequest(CheckTarget const &target);

} // namespace caster
