// The head of a caster's answer: its first line (HTTP, the first version's "ICY" and
// "SOURCETABLE", or anything else) and its header lines, read from text that may still be growing.
// Shared by the source-table browser and the stream check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace caster {

// Longest piece of an answer's own text that findings quote.
inline constexpr std::size_t kQuotedLength = 80;

std::string_view withoutCr(std::string_view line);
std::string lowerAscii(std::string_view text);

// A source-table record line ("STR;", "CAS;", "NET;", "ENDSOURCETABLE"), told by its first bytes.
bool isRecordLine(std::string_view line);

struct StatusLine {
  enum class Form {
    Http,        // HTTP/1.x CODE REASON
    Icy,         // ICY 200 OK
    SourceTable, // SOURCETABLE 200 OK
    Other,       // anything else, such as a base caster's "OK" or "ERROR - Bad Password"
  };
  Form form = Form::Other;
  int code = 0;     // the HTTP status; 200 for ICY and SOURCETABLE; 0 for Other
  std::string text; // "404 Not Found" for Http; the line itself for the others; at most kQuotedLength
};

// The first line of an answer, without its line end.
StatusLine readStatusLine(std::string_view line);

struct HeadFields {
  std::string contentType; // lower case, parameters dropped
  bool chunked = false;
  std::optional<std::uint64_t> contentLength;
};

struct HeadScan {
  enum class End {
    Incomplete, // no blank line yet
    Blank,      // a blank line ends the head
    Records,    // a source-table record follows the status line at once (some first-version casters)
    TooLong,    // longer than the cap without an end
  };
  End end = End::Incomplete;
  std::size_t length = 0; // head bytes up to the body: the blank line included, a record line not
  HeadFields fields;
};

// Reads the header lines of `answer` that start at `from` (just after the status line) until a
// blank line, or, when `recordsEndHead`, a record line. More than `maxHead` bytes of head without an
// end give TooLong.
HeadScan readHeaders(std::string_view answer, std::size_t from, std::size_t maxHead, bool recordsEndHead);

} // namespace caster
