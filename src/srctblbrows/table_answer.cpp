/*
 * Classifies a caster's answer from its first bytes, then collects the body as more bytes are fed
 * in. feed caps the total at the limit and passes bytes to take, which gathers them in start_
 * until classifyAnswer names a kind. A kind that carries a table hands the bytes after the head to
 * takeBody; any other kind becomes a fault. takeBody appends by the head's framing and marks the
 * table complete at an ENDSOURCETABLE line, the chunk end or the content length. end settles what
 * is left when the connection closes, and faultText turns the outcome into the window's message.
 */
#include "table_answer.h"

#include <algorithm>

namespace srctbl {

namespace {

// Longest first line and longest head looked at before the answer counts as garbage.
constexpr std::size_t kMaxFirstLine = 1024;
constexpr std::size_t kMaxHead = 64 * 1024;

// Bytes of 0x80 and above count as text, so a UTF-8 first line is not taken for a stream; other
// control bytes and DEL are not text.
bool isText(unsigned char c) { return (c >= 0x20 && c != 0x7f) || c == '\t' || c == '\r' || c == '\n'; }

AnswerHead kindOnly(AnswerKind kind, std::string detail = {}) {
  AnswerHead head;
  head.kind = kind;
  head.detail = std::move(detail);
  return head;
}

// The status line and headers, from `start` whose first line ends at `lineEnd`.
AnswerHead readHead(std::string_view start, std::size_t lineEnd, bool ended, bool version1) {
  // Headers are read from just past the first line's newline, with at most kMaxHead bytes looked
  // at.
  caster::HeadScan scan = caster::readHeaders(start, lineEnd + 1, kMaxHead, version1);
  if (scan.end == caster::HeadScan::End::TooLong)
    return kindOnly(AnswerKind::Unexpected,
                    std::string(caster::withoutCr(start.substr(0, lineEnd)).substr(0, caster::kQuotedLength)));
  // An unfinished head is a fault only once the connection has closed; until then the default
  // head, of kind Incomplete, asks for more bytes.
  if (scan.end == caster::HeadScan::End::Incomplete)
    return ended ? kindOnly(AnswerKind::CutShort) : AnswerHead{};
  AnswerHead head;
  head.headLength = scan.length;
  // Chunked framing wins when a content length is also given; with neither, the body runs until
  // the connection ends.
  if (scan.fields.chunked) {
    head.framing = BodyFraming::Chunked;
  } else if (scan.fields.contentLength) {
    head.framing = BodyFraming::ContentLength;
    head.contentLength = *scan.fields.contentLength;
  }
  std::string const &contentType = scan.fields.contentType;
  // The first version's status line makes a table whatever the content type; for HTTP an absent
  // type is also taken as a table.
  if (version1) {
    head.kind = AnswerKind::Version1Table;
  } else if (contentType.empty() || contentType == "gnss/sourcetable" || contentType == "text/plain") {
    head.kind = AnswerKind::HttpTable;
  } else if (contentType == "gnss/data") {
    head.kind = AnswerKind::Stream;
  } else {
    head.kind = AnswerKind::WrongType;
    head.detail = contentType;
  }
  return head;
}

Fault faultOf(AnswerKind kind) {
  switch (kind) {
  case AnswerKind::BadRequest:
    return Fault::BadRequest;
  case AnswerKind::Unauthorized:
    return Fault::Unauthorized;
  case AnswerKind::HttpError:
    return Fault::HttpError;
  case AnswerKind::Stream:
    return Fault::Stream;
  case AnswerKind::WrongType:
    return Fault::WrongType;
  case AnswerKind::CutShort:
    return Fault::CutShort;
  // Unexpected also stands for any kind not listed, table kinds included; callers map only kinds
  // that carry no table.
  default:
    return Fault::Unexpected;
  }
}

bool carriesTable(AnswerKind kind) {
  return kind == AnswerKind::HttpTable || kind == AnswerKind::Version1Table || kind == AnswerKind::BareRecords;
}

} // namespace

AnswerHead classifyAnswer(std::string_view start, bool ended) {
  std::size_t lineEnd = start.find('\n');
  // With no newline yet, min yields kMaxFirstLine, so the line looked at is at most the first 1024
  // bytes received.
  std::string_view line = start.substr(0, std::min(lineEnd, kMaxFirstLine));
  if (caster::isRecordLine(line))
    return kindOnly(AnswerKind::BareRecords);
  // RTCM and other binary streams give themselves away within their first bytes.
  if (!std::all_of(line.begin(), line.end(), [](char c) { return isText(static_cast<unsigned char>(c)); }))
    return kindOnly(AnswerKind::Stream);
  // A first line of 1024 bytes or more, or 1024 bytes with no newline yet, is no status line: 2000
  // bytes without a newline give Unexpected, quoting their start.
  if (std::min(lineEnd, start.size()) >= kMaxFirstLine)
    return kindOnly(AnswerKind::Unexpected, std::string(line.substr(0, caster::kQuotedLength)));
  // Without its newline, the status line is read only once the connection has closed.
  if (lineEnd == std::string_view::npos && !ended)
    return {};
  caster::StatusLine status = caster::readStatusLine(caster::withoutCr(line));
  switch (status.form) {
  case caster::StatusLine::Form::Icy:
    return kindOnly(AnswerKind::Stream);
  case caster::StatusLine::Form::SourceTable:
    return readHead(start, lineEnd, ended, true);
  case caster::StatusLine::Form::Other:
    return kindOnly(AnswerKind::Unexpected, status.text);
  case caster::StatusLine::Form::Http:
    break;
  }
  if (status.code == 200)
    return readHead(start, lineEnd, ended, false);
  if (status.code == 400)
    return kindOnly(AnswerKind::BadRequest, status.text);
  if (status.code == 401)
    return kindOnly(AnswerKind::Unauthorized, status.text);
  return kindOnly(AnswerKind::HttpError, status.text);
}

// received_ counts only the bytes that fit, so it never passes maxBytes_ and the subtraction
// cannot wrap. Example: with a 32 MiB limit and 10 bytes short of it received, 100 bytes fed give
// 10 taken, and the answer fails as TooLarge only if those 10 do not finish the table.
void TableAnswer::feed(std::string_view bytes) {
  if (finished() || bytes.empty())
    return;
  // What fits the limit is read first: a table that ends within it is complete.
  std::string_view fitting =
      bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes_ - received_, bytes.size())));
  received_ += fitting.size();
  take(fitting);
  if (!finished() && fitting.size() < bytes.size())
    fail(Fault::TooLarge);
}

void TableAnswer::take(std::string_view bytes) {
  if (bytes.empty())
    return;
  if (head_.kind != AnswerKind::Incomplete) {
    takeBody(bytes);
    return;
  }
  start_.append(bytes);
  head_ = classifyAnswer(start_, false);
  if (head_.kind == AnswerKind::Incomplete)
    return;
  // The gathered bytes are moved out and start_ is emptied, as it is not read again; for
  // BareRecords headLength is 0, so every gathered byte becomes body.
  std::string start = std::move(start_);
  start_ = {};
  if (carriesTable(head_.kind))
    takeBody(std::string_view(start).substr(head_.headLength));
  else
    fail(faultOf(head_.kind));
}

void TableAnswer::end() {
  if (finished())
    return;
  // With the head still unknown, classification is redone with ended set, so a status line without
  // its newline, or an unfinished head, is settled now.
  if (head_.kind == AnswerKind::Incomplete) {
    if (start_.empty()) {
      fail(Fault::NoAnswer);
      return;
    }
    head_ = classifyAnswer(start_, true);
    std::string start = std::move(start_);
    start_ = {};
    if (!carriesTable(head_.kind)) {
      fail(faultOf(head_.kind));
      return;
    }
    takeBody(std::string_view(start).substr(head_.headLength));
    if (finished())
      return;
  }
  // The closing line may come without its line end.
  bool endLine = caster::withoutCr(std::string_view(table_).substr(lineStart_)) == "ENDSOURCETABLE";
  // A body that runs until the connection ends is complete when it ends; a content length or chunk
  // stream not yet reached is cut short.
  if (endLine || head_.framing == BodyFraming::UntilEnd)
    complete_ = true;
  else
    fail(Fault::CutShort);
}

void TableAnswer::takeBody(std::string_view bytes) {
  switch (head_.framing) {
  case BodyFraming::Chunked:
    chunks_.feed(bytes, table_);
    break;
  case BodyFraming::ContentLength:
    // Bytes beyond the announced length are dropped: with a length of 500 and 480 held, 100
    // arriving bytes add 20.
    table_.append(bytes.substr(
        0, static_cast<std::size_t>(std::min<std::uint64_t>(head_.contentLength - table_.size(), bytes.size()))));
    break;
  case BodyFraming::UntilEnd:
    table_.append(bytes);
    break;
  }
  // An ENDSOURCETABLE line completes the table before any framing check, even short of the content
  // length or the chunk end.
  if (endLineSeen())
    complete_ = true;
  else if (head_.framing == BodyFraming::Chunked && chunks_.broken())
    fail(Fault::BrokenChunks);
  else if (head_.framing == BodyFraming::Chunked && chunks_.finished())
    complete_ = true;
  else if (head_.framing == BodyFraming::ContentLength && table_.size() >= head_.contentLength)
    complete_ = true;
}

bool TableAnswer::endLineSeen() {
  std::size_t end;
  // The search resumes at scanned_, so a long line arriving in pieces is not searched again from
  // its start, while lineStart_ stays at that line's start.
  while ((end = table_.find('\n', std::max(lineStart_, scanned_))) != std::string::npos) {
    std::string_view line = caster::withoutCr(std::string_view(table_).substr(lineStart_, end - lineStart_));
    lineStart_ = end + 1;
    if (line == "ENDSOURCETABLE") {
      // Anything after the closing line is cut off: "A\r\nENDSOURCETABLE\r\nxyz" keeps its first
      // 19 bytes.
      table_.resize(lineStart_);
      return true;
    }
  }
  scanned_ = table_.size();
  return false;
}

bool worthVersion1Request(Fault fault) {
  return fault == Fault::NoAnswer || fault == Fault::BadRequest || fault == Fault::Stream;
}

std::string faultText(TableAnswer const &answer, std::string_view caster) {
  std::string const &detail = answer.head().detail;
  switch (answer.fault()) {
  case Fault::None:
    return {};
  case Fault::NoAnswer:
    return std::string(caster) + " closed the connection without an answer";
  case Fault::BadRequest:
  case Fault::HttpError:
    return "HTTP " + detail;
  case Fault::Unauthorized:
    return "401 Unauthorized (this caster wants a login for its table)";
  case Fault::Stream:
    return "the caster sent a data stream, not a table";
  case Fault::WrongType:
    return "the caster answered with " + detail + ", not a source table";
  case Fault::Unexpected:
    return "the caster answered \"" + detail + "\", not a source table";
  case Fault::TooLarge:
    // The shift gives whole MiB rounded down: the default limit shows as 32.
    return "the table is larger than " + std::to_string(answer.maxBytes() >> 20) + " MiB";
  case Fault::CutShort:
    return "the connection ended in the middle of the answer (" + std::to_string(answer.received()) +
           " bytes received)";
  case Fault::BrokenChunks:
    return "the caster's chunked answer does not decode";
  }
  // Reached only for a value outside the enumerators.
  return {};
}

} // namespace srctbl
