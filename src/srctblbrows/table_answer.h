// A caster's answer to the request for its source table, read as it arrives: which kind of answer
// it is, where its body ends, and what went wrong. No sockets here; the fetch feeds the bytes in.
#pragma once

#include "core/caster/chunked_body.h"
#include "core/caster/http_head.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace srctbl {

inline constexpr std::uint64_t kMaxAnswerBytes = std::uint64_t{32} << 20;

enum class AnswerKind {
  Incomplete,    // too few bytes yet to tell
  HttpTable,     // HTTP/1.x 200 with a table's content type (gnss/sourcetable, text/plain) or none
  Version1Table, // SOURCETABLE 200 OK
  BareRecords,   // records without any status line
  BadRequest,    // HTTP 400
  Unauthorized,  // HTTP 401
  HttpError,     // any other HTTP status
  Stream,        // ICY 200 OK, HTTP 200 with gnss/data, or bytes that are not text
  WrongType,     // HTTP 200 with some other content type, such as a web page
  Unexpected,    // a line of text of no known form
  CutShort,      // the connection ended inside the status line or the headers
};

enum class BodyFraming { UntilEnd, ContentLength, Chunked };

struct AnswerHead {
  AnswerKind kind = AnswerKind::Incomplete;
  std::size_t headLength = 0; // status line and headers, blank line included; the body follows
  BodyFraming framing = BodyFraming::UntilEnd;
  std::uint64_t contentLength = 0;
  // "404 Not Found" for HTTP statuses, the content type for WrongType, the first line (at most 80
  // characters) for Unexpected.
  std::string detail;
};

// What the first bytes of an answer are. `ended`: the connection has closed after `start`.
AnswerHead classifyAnswer(std::string_view start, bool ended);

enum class Fault {
  None,
  NoAnswer,     // closed without a byte
  BadRequest,   // HTTP 400
  Unauthorized, // HTTP 401
  HttpError,    // another HTTP status
  Stream,       // a data stream, not a table
  WrongType,    // HTTP 200 carrying something else
  Unexpected,   // a text of no known form
  TooLarge,     // more than the limit
  CutShort,     // the connection ended before the answer did
  BrokenChunks, // a chunked body that does not decode
};

class TableAnswer {
public:
  explicit TableAnswer(std::uint64_t maxBytes = kMaxAnswerBytes) : maxBytes_(maxBytes) {}

  // The next bytes of the answer. Ignored once the answer is complete or has failed.
  void feed(std::string_view bytes);
  // The connection has ended: a body read to its end is complete, anything else has failed.
  void end();

  bool complete() const { return complete_; }
  Fault fault() const { return fault_; }
  bool finished() const { return complete_ || fault_ != Fault::None; }
  AnswerHead const &head() const { return head_; }
  // The body so far; the whole table once complete, up to and including "ENDSOURCETABLE".
  std::string const &table() const { return table_; }
  std::uint64_t received() const { return received_; }
  std::uint64_t maxBytes() const { return maxBytes_; }

private:
  void take(std::string_view bytes);
  void takeBody(std::string_view bytes);
  void fail(Fault fault) { fault_ = fault; }
  // Looks for a line "ENDSOURCETABLE" among the body lines not yet looked at.
  bool endLineSeen();

  std::uint64_t maxBytes_;
  std::uint64_t received_ = 0;
  std::string start_; // the bytes before the head is known
  AnswerHead head_;
  caster::ChunkedBody chunks_;
  std::string table_;
  std::size_t lineStart_ = 0; // start of the first body line not yet looked at
  std::size_t scanned_ = 0;   // body bytes already searched for a line end
  bool complete_ = false;
  Fault fault_ = Fault::None;
};

// The second try with the first version's request is worth it after these: casters of that
// version close the connection, answer 400, or send a stream for the 2.0 request.
bool worthVersion1Request(Fault fault);

// The fault as the window names it, `caster` being "ADDRESS:PORT".
std::string faultText(TableAnswer const &answer, std::string_view caster);

} // namespace srctbl
