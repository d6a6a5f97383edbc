/*
 * Parses the head of a caster's answer. readStatusLine sorts the first line into HTTP, ICY,
 * SOURCETABLE or Other. readHeaders walks the following lines up to a blank line or, on request, a
 * source-table record, and picks out the content type, chunked encoding and content length.
 * readHeaders keeps no state, so on Incomplete the caller reads more bytes and scans the longer
 * buffer again from the same `from`.
 */
#include "http_head.h"

#include "platform/interpreter_words.h"

#include <algorithm>
#include <charconv>

namespace caster {

std::string_view withoutCr(std::string_view line) {
  // Removes every trailing CR: "OK\r\r" becomes "OK".
  while (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return line;
}

std::string lowerAscii(std::string_view text) {
  std::string result(text);
  // Only A to Z change, whatever the locale, so UTF-8 and other bytes pass through untouched.
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return result;
}

bool isRecordLine(std::string_view line) {
  return line.starts_with("STR;") || line.starts_with("CAS;") || line.starts_with("NET;") ||
         line.starts_with("ENDSOURCETABLE");
}

StatusLine readStatusLine(std::string_view line) {
  StatusLine status;
  // ICY and SOURCETABLE lines count as 200 and keep the whole line, up to kQuotedLength, as their
  // text.
  if (line.starts_with("ICY ")) {
    status.form = StatusLine::Form::Icy;
    status.code = 200;
  } else if (line.starts_with("SOURCETABLE 200")) {
    status.form = StatusLine::Form::SourceTable;
    status.code = 200;
  } else if (line.starts_with("HTTP/1.") && line.size() >= 12 && line[8] == ' ') {
    std::string_view text = platform::trimmed(line.substr(9));
    int code = 0;
    auto [ptr, error] = std::from_chars(text.data(), text.data() + std::min<std::size_t>(3, text.size()), code);
    if (error == std::errc() && ptr == text.data() + 3) {
      status.form = StatusLine::Form::Http;
      status.code = code;
      status.text = std::string(text.substr(0, kQuotedLength));
      return status;
    }
  }
  status.text = std::string(line.substr(0, kQuotedLength));
  return status;
}

HeadScan readHeaders(std::string_view answer, std::size_t from, std::size_t maxHead, bool recordsEndHead) {
  HeadScan scan;
  std::size_t pos = from;
  for (;;) {
    std::size_t end = answer.find('\n', pos);
    // Checked against the line's end, or the buffer's size when no LF has arrived yet. So a head
    // longer than maxHead is TooLong even before its line ends.
    if (std::min(end, answer.size()) > maxHead) {
      scan.end = HeadScan::End::TooLong;
      return scan;
    }
    if (end == std::string_view::npos)
      return scan;
    std::string_view line = withoutCr(answer.substr(pos, end - pos));
    if (line.empty()) {
      scan.end = HeadScan::End::Blank;
      // The length counts the blank line's LF, so the body starts at scan.length.
      scan.length = end + 1;
      return scan;
    }
    if (recordsEndHead && isRecordLine(line)) {
      scan.end = HeadScan::End::Records;
      // The record line is not part of the head; the length stops at its first byte, so the caller
      // reads it as the body.
      scan.length = pos;
      return scan;
    }
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string name = lowerAscii(platform::trimmed(line.substr(0, colon)));
      std::string_view value = platform::trimmed(line.substr(colon + 1));
      if (name == "content-type") {
        // "Text/Plain; charset=x" becomes "text/plain".
        scan.fields.contentType = lowerAscii(platform::trimmed(value.substr(0, value.find(';'))));
      } else if (name == "transfer-encoding") {
        scan.fields.chunked = lowerAscii(value).find("chunked") != std::string::npos;
      } else if (name == "content-length") {
        std::uint64_t length = 0;
        auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        // The whole value must be digits. Otherwise contentLength is left as an earlier header set
        // it, and a later valid header replaces the value.
        if (error == std::errc() && ptr == value.data() + value.size())
          scan.fields.contentLength = length;
      }
    }
    pos = end + 1;
  }
}

} // namespace caster
