// A caster's answer to a rover's or a base's request, read as it arrives: its first line, its
// headers (at most 64 KiB of them), and then the stream (through the RTCM 3 scanner, chunks
// decoded) or the source table it sends instead. No sockets here: the check feeds the bytes in.
// The result is the same however the bytes are cut.
#pragma once

#include "core/caster/chunked_body.h"
#include "core/caster/http_head.h"
#include "core/caster/rtcm3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace caster {

inline constexpr std::size_t kMaxHead = 64 * 1024;
inline constexpr std::size_t kMaxTable = 4 << 20;

class CasterAnswer {
public:
  enum class Kind {
    Incomplete, // too few bytes yet to tell
    Stream,     // ICY 200 OK, HTTP 200 with gnss/data (or no type), or bytes without any status line
    Table,      // the source table: SOURCETABLE 200 OK, HTTP 200 with gnss/sourcetable or text/plain
    Html,       // HTTP 200 with a web page
    Status,     // an HTTP status other than 200, such as 401, 403, 404
    Line,       // a line of text of no HTTP form: a base caster's "OK" or "ERROR - Bad Password", or garbage
    TooLong,    // no end of the first line or the headers within the cap
    CutShort,   // the connection ended inside the first line or the headers
    NoAnswer,   // the connection ended without a byte
  };

  explicit CasterAnswer(std::size_t maxHead = kMaxHead) : maxHead_(maxHead) {}

  // The next bytes, which came at `seconds`.
  void feed(std::string_view bytes, double seconds);
  // The connection has ended.
  void end();

  Kind kind() const { return kind_; }
  // The first line as read (its text quoted at most kQuotedLength long).
  StatusLine const &status() const { return status_; }
  HeadFields const &fields() const { return fields_; }
  StreamFindings const &stream() const { return scanner_.findings(); }
  // The source table's text for Table, up to kMaxTable bytes.
  std::string const &table() const { return table_; }
  // The whole table (or page) is in: its end line, the last chunk or its length.
  bool tableEnded() const;
  bool brokenChunks() const { return chunks_.broken(); }
  std::uint64_t received() const { return received_; }
  bool operator==(CasterAnswer const &other) const;

private:
  void readHead(double seconds);
  void body(std::string_view bytes, double seconds);
  void settle(Kind kind, std::size_t headLength, double seconds);

  std::size_t maxHead_;
  std::uint64_t received_ = 0;
  double last_ = 0;
  Kind kind_ = Kind::Incomplete;
  bool icy_ = false; // after ICY: what follows may be headers or the stream itself, not told yet
  std::string start_;
  std::string icyStart_;
  StatusLine status_;
  HeadFields fields_;
  ChunkedBody chunks_;
  StreamScanner scanner_;
  std::string table_;
  std::string decoded_;
};

} // namespace caster
