// Files that a person keeps and edits (the settings file, a saved log): read without ever blocking
// on something that is not a plain file, and replaced whole or not at all.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct FileRead {
  enum class Outcome {
    Read,     // `bytes` holds the whole file
    Missing,  // nothing there: a first run
    Folder,   // a folder: `error` holds the system's code for that
    NotAFile, // a FIFO, device or socket, never opened for reading: `kind` says which
    Failed,   // `error` holds the system's error code (no permission, a read error)
  };
  Outcome outcome = Outcome::Missing;
  std::string bytes;
  int error = 0;
  char const *kind = "";
};

// Reads the file at `path` (8-bit text in the system code page), or its first `limit` bytes. Looks
// at what the path names before opening it, so that a FIFO cannot hold the caller up.
FileRead readWholeFile(std::string const &path, std::size_t limit = std::string::npos);

// Whether the read found something there that cannot be read.
inline bool unreadable(FileRead const &read) {
  return read.outcome != FileRead::Outcome::Read && read.outcome != FileRead::Outcome::Missing;
}

// Why a read that is neither Read nor Missing failed, in words (UTF-8): the system's description,
// or what kind of thing the path names.
std::string readProblem(FileRead const &read);

// 0 when an existing file at `path` may be replaced, or the error code that says why not: it is
// read-only (no write permission for anyone, which even an administrator's run respects, or the
// read-only attribute), or it cannot be opened for writing. 0 for a missing file too.
int writeProtection(std::string const &path);

// Hands the new file's bytes on; false once a write has failed.
using PieceWriter = std::function<bool(std::string_view)>;

// Replaces the file at `path` with what `produce` writes, so that a failure leaves the old file
// whole: the bytes go to "<path>.new" beside it, which is flushed to the disk and then renamed over
// the target, taking the old file's permissions. A failure removes "<path>.new". A target that is
// a link is replaced where the link points. Returns 0 or the system error code of the failed step.
int replaceWholeFile(std::string const &path, std::function<void(PieceWriter const &)> const &produce);

} // namespace platform
