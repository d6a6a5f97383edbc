// Settings files in the INI form that Windows' profile functions read and write, kept with the same
// rules because technicians edit these files by hand:
//  - "[section]" lines open sections; "key=value" lines inside them hold settings;
//  - section and key names match without regard to letter case; blanks around names and values
//    are ignored; the first of two equal keys wins;
//  - a value in a pair of double or single quotes is read without them; a quote at one end only
//    stays;
//  - writing a key updates its line in place, adds a missing key at the end of its section and a
//    missing section at the end of the file; every line the program does not know is kept as is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ProfileFile {
public:
  // Reads the file at `path`; a missing file reads as empty. One that is there but cannot be read
  // (a folder, a FIFO, no permission, a read error) reads as empty too, and `problem` gets the
  // reason in words (UTF-8); it is left empty otherwise.
  static ProfileFile load(std::string const &path, std::string *problem = nullptr);
  static ProfileFile parse(std::string_view text);

  // The key's value, or `fallback` when the section or key is missing.
  std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // The key's value as a signed decimal integer, or hexadecimal after "0x" (with digits after it)
  // or "$"; `fallback` when the key is missing or its text is no integer.
  long readInteger(std::string_view section, std::string_view key, long fallback) const;

  // What a write did to the file's lines.
  enum class Write { Unchanged, Updated, Inserted };

  // Stores `value` so that readString gives it back: line breaks are left out (a value can never
  // add a line or a key), and a value with blanks at its ends or in a pair of quotes is quoted.
  Write writeString(std::string_view section, std::string_view key, std::string_view value);
  Write writeInteger(std::string_view section, std::string_view key, long value);

  // The whole file as it would be saved.
  std::string text() const;
  // Replaces the file at `path` with text(), so that a failure leaves the old file whole; a
  // read-only file is not replaced. Returns 0 or the system error code.
  int save(std::string const &path) const;

private:
  std::vector<std::string> lines_;
  std::string lineEnd_;
};

} // namespace platform
