#include "profile_file.h"

#include "integer_text.h"
#include "interpreter_words.h"

#include "line_end.h"
#include "whole_file.h"

#include <optional>

namespace platform {
namespace {

// Each entry of lines_ holds one line with its own line end ("\r\n", "\n", a lone "\r", or none for
// a last line without one), so that text() gives back every byte that was read.

// The blanks that Windows' profile functions strip around names and values (Ctrl-Z included,
// which old editors left at the end of text files).
constexpr std::string_view kProfileBlanks = " \t\v\f\x1a";

bool isBlank(char c) { return kProfileBlanks.find(c) != std::string_view::npos; }

bool sameName(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i]))
      return false;
  return true;
}

std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  return line;
}

std::string_view lineEndOf(std::string_view line) { return line.substr(withoutLineEnd(line).size()); }

// What a line means; anything that is neither a section header nor a key line (blank lines,
// comments without "=", text typed by hand) is kept and otherwise ignored.
struct Meaning {
  enum class Kind { Other, Section, Key } kind = Kind::Other;
  std::string_view name;  // trimmed section or key name
  std::string_view value; // trimmed raw value of a key line
};

Meaning meaningOf(std::string_view line, bool first) {
  std::string_view body = withoutLineEnd(line);
  // A UTF-8 byte-order mark left by a Windows editor is not part of the first line's text.
  if (first && body.substr(0, 3) == "\xEF\xBB\xBF")
    body.remove_prefix(3);
  body = trimmed(body, kProfileBlanks);
  if (!body.empty() && body.front() == '[') {
    std::size_t close = body.find(']');
    if (close != std::string_view::npos)
      return {Meaning::Kind::Section, trimmed(body.substr(1, close - 1), kProfileBlanks), {}};
  }
  std::size_t equals = body.find('=');
  if (equals == std::string_view::npos)
    return {};
  return {Meaning::Kind::Key, trimmed(body.substr(0, equals), kProfileBlanks),
          trimmed(body.substr(equals + 1), kProfileBlanks)};
}

// A value in a matching pair of double or single quotes is read without them.
std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// `value` as it is written after the equals sign. Line breaks are left out, so that a pasted value
// can never add a line or a key to the file; a value the reader would change (blanks at either
// end, or a pair of equal quotes around it) is put in double quotes, which the reader takes off.
std::string storedValue(std::string_view value) {
  std::string stored;
  for (char c : value)
    if (c != '\r' && c != '\n')
      stored += c;
  std::string_view kept = stored;
  bool blankEnd = !kept.empty() && (isBlank(kept.front()) || isBlank(kept.back()));
  bool quotedPair = kept.size() >= 2 && (kept.front() == '"' || kept.front() == '\'') && kept.back() == kept.front();
  return blankEnd || quotedPair ? "\"" + stored + "\"" : stored;
}

} // namespace

ProfileFile ProfileFile::load(std::string const &path, std::string *problem) {
  FileRead read = readWholeFile(path);
  if (problem)
    *problem = unreadable(read) ? readProblem(read) : std::string();
  return parse(read.bytes);
}

ProfileFile ProfileFile::parse(std::string_view text) {
  ProfileFile file;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      end = text.size();
    } else {
      end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    }
    file.lines_.emplace_back(text.substr(start, end - start));
    start = end;
  }
  // New lines follow the file's first line end; a file without one gets the system's own.
  file.lineEnd_ = kLineEnd;
  for (std::string const &line : file.lines_)
    if (std::string_view end = lineEndOf(line); !end.empty()) {
      file.lineEnd_ = end;
      break;
    }
  return file;
}

std::string ProfileFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const {
  section = trimmed(section, kProfileBlanks);
  key = trimmed(key, kProfileBlanks);
  bool inSection = false, seenSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Meaning m = meaningOf(lines_[i], i == 0);
    if (m.kind == Meaning::Kind::Section) {
      // Only the first section of a name counts, as with Windows' profile functions.
      if (inSection)
        break;
      inSection = !seenSection && sameName(m.name, section);
      seenSection = seenSection || inSection;
    } else if (inSection && m.kind == Meaning::Kind::Key && sameName(m.name, key)) {
      return std::string(unquoted(m.value));
    }
  }
  return std::string(fallback);
}

long ProfileFile::readInteger(std::string_view section, std::string_view key, long fallback) const {
  // A sentinel that no key holds: a missing key and a non-integer both give the fallback.
  std::string text = readString(section, key, "\n");
  return parseInteger(text).value_or(fallback);
}

ProfileFile::Write ProfileFile::writeString(std::string_view section, std::string_view key, std::string_view text) {
  section = trimmed(section, kProfileBlanks);
  key = trimmed(key, kProfileBlanks);
  std::string const value = storedValue(text);
  std::optional<std::size_t> header, lastKey;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Meaning m = meaningOf(lines_[i], i == 0);
    if (m.kind == Meaning::Kind::Section) {
      if (header)
        break;
      if (sameName(m.name, section))
        header = i;
    } else if (header && m.kind == Meaning::Kind::Key) {
      if (sameName(m.name, key)) {
        if (m.value == value)
          return Write::Unchanged;
        // The name keeps the file's spelling; the line keeps its own line end.
        std::string end(lineEndOf(lines_[i]));
        lines_[i] = std::string(m.name) + "=" + value + end;
        return Write::Updated;
      }
      lastKey = i;
    }
  }
  std::string line = std::string(key) + "=" + value + lineEnd_;
  if (header) {
    std::size_t after = lastKey.value_or(*header);
    if (lineEndOf(lines_[after]).empty())
      lines_[after] += lineEnd_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1), line);
    return Write::Inserted;
  }
  if (!lines_.empty() && lineEndOf(lines_.back()).empty())
    lines_.back() += lineEnd_;
  lines_.push_back("[" + std::string(section) + "]" + lineEnd_);
  lines_.push_back(line);
  return Write::Inserted;
}

ProfileFile::Write ProfileFile::writeInteger(std::string_view section, std::string_view key, long value) {
  return writeString(section, key, std::to_string(value));
}

std::string ProfileFile::text() const {
  std::string all;
  for (std::string const &line : lines_)
    all += line;
  return all;
}

int ProfileFile::save(std::string const &path) const {
  // A file made read-only is the user's way of saying "keep this as it is".
  if (int code = writeProtection(path); code != 0)
    return code;
  return replaceWholeFile(path, [this](PieceWriter const &write) { write(text()); });
}

} // namespace platform
