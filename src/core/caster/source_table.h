// An NTRIP caster's source table: its stream (STR), caster (CAS) and network (NET) records.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caster {

struct StreamRecord {
  std::string mountpoint;
  std::string identifier;
  std::string format;
  std::string formatDetails;
  std::optional<int> carrier; // 0 none, 1 L1, 2 L1+L2
  std::string navSystem;
  std::string network;
  std::string country;
  std::optional<double> latitude;  // degrees north
  std::optional<double> longitude; // degrees east, -180..180
  std::optional<int> nmea;         // 1: the caster wants the rover's position
  std::optional<int> solution;     // 0 single base, 1 network
  std::string generator;
  std::string compression;
  std::string authentication; // N none, B basic, D digest
  std::string fee;            // N no, Y yes
  std::optional<int> bitrate;
  std::string misc; // the rest of the record, extra fields included
};

struct CasterRecord {
  std::string host;
  std::optional<int> port;
  std::string identifier;
  std::string operatorName;
  std::optional<int> nmea;
  std::string country;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::string fallbackHost;
  std::optional<int> fallbackPort;
  std::string misc;
};

struct NetworkRecord {
  std::string identifier;
  std::string operatorName;
  std::string authentication;
  std::string fee;
  std::string webNetwork;
  std::string webStream;
  std::string webRegistration;
  std::string misc;
};

struct SourceTable {
  std::vector<StreamRecord> streams;
  std::vector<CasterRecord> casters;
  std::vector<NetworkRecord> networks;
};

// The records of `text`, lines ending in LF, CR LF (or more CRs), up to a line "ENDSOURCETABLE".
// Fields are split at ';' except inside double quotes; a field quoted whole loses its quotes.
// Missing trailing fields are empty; what follows the last named field goes to misc. Numbers are
// read in the C locale whatever the user's locale; a field that is not a number in range is empty,
// never zero. Other lines (blank, unknown record types) are skipped.
SourceTable parseSourceTable(std::string_view text);

} // namespace caster
