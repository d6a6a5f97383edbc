#include "table_answer.h"

#include <algorithm>
#include <charconv>

namespace srctbl {

namespace {

// Longest first line and longest head looked at before the answer counts as garbage.
constexpr std::size_t kMaxFirstLine = 1024;
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kShownLine = 80;

bool isText(unsigned char c) { return (c >= 0x20 && c != 0x7f) || c == '\t' || c == '\r' || c == '\n'; }

std::string_view withoutCr(std::string_view line) {
  while (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return line;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return result;
}

// Told by the first bytes alone, so that it does not matter how the answer arrives in pieces.
bool isRecordLine(std::string_view line) {
  return line.starts_with("STR;") || line.starts_with("CAS;") || line.starts_with("NET;") ||
         line.starts_with("ENDSOURCETABLE");
}

AnswerHead kindOnly(AnswerKind kind, std::string detail = {}) {
  AnswerHead head;
  head.kind = kind;
  head.detail = std::move(detail);
  return head;
}

// The status line and headers, from `start` whose first line ends at `lineEnd`.
AnswerHead readHead(std::string_view start, std::size_t lineEnd, bool ended, bool version1) {
  AnswerHead head;
  std::string contentType;
  bool chunked = false;
  std::optional<std::uint64_t> contentLength;
  std::size_t pos = lineEnd + 1;
  for (;;) {
    std::size_t end = start.find('\n', pos);
    if (std::min(end, start.size()) > kMaxHead)
      return kindOnly(AnswerKind::Unexpected, std::string(withoutCr(start.substr(0, lineEnd)).substr(0, kShownLine)));
    if (end == std::string_view::npos)
      return ended ? kindOnly(AnswerKind::CutShort) : head;
    std::string_view line = withoutCr(start.substr(pos, end - pos));
    if (line.empty()) {
      head.headLength = end + 1;
      break;
    }
    // Some casters of the first version follow the status line with the records at once.
    if (version1 && isRecordLine(line)) {
      head.headLength = pos;
      break;
    }
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string name = lower(trimmed(line.substr(0, colon)));
      std::string_view value = trimmed(line.substr(colon + 1));
      if (name == "content-type") {
        contentType = lower(trimmed(value.substr(0, value.find(';'))));
      } else if (name == "transfer-encoding") {
        chunked = lower(value).find("chunked") != std::string::npos;
      } else if (name == "content-length") {
        std::uint64_t length = 0;
        auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (error == std::errc() && ptr == value.data() + value.size())
          contentLength = length;
      }
    }
    pos = end + 1;
  }
  if (chunked) {
    head.framing = BodyFraming::Chunked;
  } else if (contentLength) {
    head.framing = BodyFraming::ContentLength;
    head.contentLength = *contentLength;
  }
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
  std::string_view line = start.substr(0, std::min(lineEnd, kMaxFirstLine));
  if (isRecordLine(line))
    return kindOnly(AnswerKind::BareRecords);
  // RTCM and other binary streams give themselves away within their first bytes.
  if (!std::all_of(line.begin(), line.end(), [](char c) { return isText(static_cast<unsigned char>(c)); }))
    return kindOnly(AnswerKind::Stream);
  if (std::min(lineEnd, start.size()) >= kMaxFirstLine)
    return kindOnly(AnswerKind::Unexpected, std::string(line.substr(0, kShownLine)));
  if (lineEnd == std::string_view::npos && !ended)
    return {};
  line = withoutCr(line);
  if (line.starts_with("ICY "))
    return kindOnly(AnswerKind::Stream);
  if (line.starts_with("SOURCETABLE 200"))
    return readHead(start, lineEnd, ended, true);
  if (!line.starts_with("HTTP/1.") || line.size() < 12 || line[8] != ' ')
    return kindOnly(AnswerKind::Unexpected, std::string(line.substr(0, kShownLine)));
  std::string_view status = trimmed(line.substr(9));
  std::string_view code = status.substr(0, 3);
  if (code == "200")
    return readHead(start, lineEnd, ended, false);
  std::string detail(status.substr(0, kShownLine));
  if (code == "400")
    return kindOnly(AnswerKind::BadRequest, detail);
  if (code == "401")
    return kindOnly(AnswerKind::Unauthorized, detail);
  return kindOnly(AnswerKind::HttpError, detail);
}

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
  bool endLine = withoutCr(std::string_view(table_).substr(lineStart_)) == "ENDSOURCETABLE";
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
    table_.append(bytes.substr(
        0, static_cast<std::size_t>(std::min<std::uint64_t>(head_.contentLength - table_.size(), bytes.size()))));
    break;
  case BodyFraming::UntilEnd:
    table_.append(bytes);
    break;
  }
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
  while ((end = table_.find('\n', std::max(lineStart_, scanned_))) != std::string::npos) {
    std::string_view line = withoutCr(std::string_view(table_).substr(lineStart_, end - lineStart_));
    lineStart_ = end + 1;
    if (line == "ENDSOURCETABLE") {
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
    return "the table is larger than " + std::to_string(answer.maxBytes() >> 20) + " MiB";
  case Fault::CutShort:
    return "the connection ended in the middle of the answer (" + std::to_string(answer.received()) +
           " bytes received)";
  case Fault::BrokenChunks:
    return "the caster's chunked answer does not decode";
  }
  return {};
}

} // namespace srctbl
