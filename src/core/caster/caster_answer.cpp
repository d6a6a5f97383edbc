/*
 * Classifies a caster's answer from bytes fed in any cut. Bytes gather in start_ until readHead
 * can tell the kind. settle then hands whatever follows the head to body, and every later feed
 * goes straight to body. body holds back an ICY answer until its optional headers are skipped and
 * undoes chunking. It sends stream bytes to the RTCM scanner and table, page or status text to
 * table_. end classifies what a closed connection left unfinished.
 */
#include "caster_answer.h"

#include <algorithm>

namespace caster {

namespace {

// Printable bytes from space up, except DEL, plus tab, CR and LF. Any other control byte or binary
// data marks a stream.
bool isText(unsigned char c) { return (c >= 0x20 && c != 0x7f) || c == '\t' || c == '\r' || c == '\n'; }

bool allText(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return isText(static_cast<unsigned char>(c)); });
}

// After "ICY 200 OK" some casters send headers and a blank line, some a lone line end, some the
// stream at once. Headers are "Name: value" lines of text; anything else starts the stream.
// Returns the bytes of headers to skip, or npos while that cannot be told yet.
std::size_t icyHeaders(std::string_view rest, std::size_t cap) {
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = rest.find('\n', pos);
    std::string_view line = rest.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // A line with binary bytes, even an unfinished one, means the stream began with no headers, so
    // nothing is skipped.
    if (!allText(line))
      return 0;
    if (end == std::string_view::npos)
      return rest.size() > cap ? 0 : std::string_view::npos;
    line = withoutCr(line);
    // With "Server: x\r\n\r\n" the second line strips to empty at end 12, so 13 bytes are skipped.
    // A lone "\r\n" gives 2.
    if (line.empty())
      return end + 1;
    std::size_t colon = line.find(':');
    // A header needs a name before the colon with no space in it. "OK here: x" fails this and
    // starts the stream.
    if (colon == std::string_view::npos || colon == 0 || line.find(' ') < colon)
      return 0;
    pos = end + 1;
  }
}

} // namespace

bool CasterAnswer::operator==(CasterAnswer const &other) const {
  // Compares only results (kind, status, fields, findings, table, byte count), never the working
  // buffers. Two answers fed the same bytes in different cuts can therefore compare equal.
  return kind_ == other.kind_ && status_.form == other.status_.form && status_.code == other.status_.code &&
         status_.text == other.status_.text && fields_.contentType == other.fields_.contentType &&
         fields_.chunked == other.fields_.chunked && fields_.contentLength == other.fields_.contentLength &&
         stream() == other.stream() && table_ == other.table_ && brokenChunks() == other.brokenChunks() &&
         received_ == other.received_;
}

void CasterAnswer::feed(std::string_view bytes, double seconds) {
  // Empty feeds change nothing, not even the time kept for end.
  if (bytes.empty())
    return;
  received_ += bytes.size();
  last_ = seconds;
  if (kind_ != Kind::Incomplete) {
    body(bytes, seconds);
    return;
  }
  // The whole head is rescanned from the start on each feed until it settles.
  start_.append(bytes);
  readHead(seconds);
}

void CasterAnswer::readHead(double seconds) {
  std::string_view start = start_;
  std::size_t lineEnd = start.find('\n');
  std::string_view line = start.substr(0, std::min(lineEnd, start.size()));
  // A stream without any status line gives itself away within its first bytes.
  if (!allText(line.substr(0, 64))) {
    settle(Kind::Stream, 0, seconds);
    return;
  }
  if (lineEnd == std::string_view::npos) {
    if (start.size() > maxHead_) {
      status_ = readStatusLine(line);
      // The unfinished line counts as head, so no bytes reach the body.
      settle(Kind::TooLong, start.size(), seconds);
    }
    return;
  }
  status_ = readStatusLine(withoutCr(line));
  switch (status_.form) {
  case StatusLine::Form::Icy:
    icy_ = true;
    // Only the ICY line is skipped here. icy_ makes body look for headers that may or may not
    // follow.
    settle(Kind::Stream, lineEnd + 1, seconds);
    return;
  case StatusLine::Form::Other:
    if (isRecordLine(line))
      settle(Kind::Table, 0, seconds);
    else
      settle(Kind::Line, start.size(), seconds);
    return;
  case StatusLine::Form::SourceTable:
  case StatusLine::Form::Http:
    break;
  }
  bool version1 = status_.form == StatusLine::Form::SourceTable;
  HeadScan scan = readHeaders(start, lineEnd + 1, maxHead_, version1);
  if (scan.end == HeadScan::End::Incomplete)
    return;
  if (scan.end == HeadScan::End::TooLong) {
    settle(Kind::TooLong, start.size(), seconds);
    return;
  }
  fields_ = scan.fields;
  std::string const &type = fields_.contentType;
  Kind kind = Kind::Status;
  // A SOURCETABLE first line means a table whatever its content type says. Any other non-200 code
  // is a status answer, and unknown types at 200 are read as a stream.
  if (version1)
    kind = Kind::Table;
  else if (status_.code != 200)
    kind = Kind::Status;
  else if (type.empty() || type == "gnss/data" || type == "application/octet-stream")
    kind = Kind::Stream;
  else if (type == "gnss/sourcetable" || type == "text/plain")
    kind = Kind::Table;
  else if (type == "text/html")
    kind = Kind::Html;
  else
    kind = Kind::Stream;
  settle(kind, scan.length, seconds);
}

void CasterAnswer::settle(Kind kind, std::size_t headLength, double seconds) {
  kind_ = kind;
  // The buffer is moved out and reset because feed stops using start_ once the kind is known.
  std::string start = std::move(start_);
  start_ = {};
  if (headLength < start.size())
    body(std::string_view(start).substr(headLength), seconds);
}

void CasterAnswer::body(std::string_view bytes, double seconds) {
  if (icy_) {
    icyStart_.append(bytes);
    std::size_t skip = icyHeaders(icyStart_, maxHead_);
    // While the headers after ICY cannot be told yet, the bytes wait in icyStart_. Once decided,
    // icy_ is cleared, so the recursive call passes the rest on as stream.
    if (skip == std::string_view::npos)
      return;
    icy_ = false;
    std::string rest = icyStart_.substr(skip);
    icyStart_.clear();
    body(rest, seconds);
    return;
  }
  if (fields_.chunked) {
    decoded_.clear();
    chunks_.feed(bytes, decoded_);
    // decoded_ is reused for each call, so bytes only view this call's decoded output.
    bytes = decoded_;
  }
  switch (kind_) {
  case Kind::Stream:
    scanner_.feed(bytes, seconds);
    break;
  case Kind::Table:
  case Kind::Html:
  case Kind::Status:
    // Keeps at most kMaxTable bytes. With 10 bytes of room left, only 10 are appended, and nothing
    // once full. Html and Status text are kept here too.
    table_.append(bytes.substr(0, std::min(bytes.size(), kMaxTable - std::min(kMaxTable, table_.size()))));
    break;
  default:
    break;
  }
}

bool CasterAnswer::tableEnded() const {
  // Any of the three endings counts: the end line, the final chunk, or a declared length reached.
  return table_.find("ENDSOURCETABLE") != std::string::npos || chunks_.finished() ||
         (fields_.contentLength && table_.size() >= *fields_.contentLength);
}

void CasterAnswer::end() {
  if (kind_ == Kind::Incomplete) {
    if (received_ == 0) {
      // Zero bytes received in all means no answer, as opposed to a cut-short one.
      kind_ = Kind::NoAnswer;
      return;
    }
    if (start_.find('\n') == std::string::npos) {
      // A line without its line end, such as a base caster's "OK" before it closes.
      status_ = readStatusLine(withoutCr(start_));
      // A complete HTTP or ICY first line without its line end, such as "HTTP/1.1 200", counts as
      // cut short.
      kind_ = status_.form == StatusLine::Form::Other ? Kind::Line : Kind::CutShort;
    } else {
      // The first line arrived, but the headers did not finish.
      kind_ = Kind::CutShort;
    }
    start_.clear();
    return;
  }
  // Headers after ICY still undecided at close: the buffer is flushed as stream with the last
  // arrival time.
  if (icy_) {
    icy_ = false;
    std::string rest = std::move(icyStart_);
    icyStart_.clear();
    body(rest, last_);
  }
  if (kind_ == Kind::Stream)
    scanner_.finish();
}

} // namespace caster
