/*
 * Reads, write-checks and replaces whole files through the wide-character Win32 API, converting
 * each path with ansiToWide first. readWholeFile returns a FileRead that carries an outcome and an
 * error code. writeProtection and replaceWholeFile return a Win32 error code, with 0 meaning
 * success. replaceWholeFile writes everything the producer hands it into a sibling ".new" file and
 * only then moves that file over the target.
 */
#include "whole_file.h"

#include "codepage.h"

#include <windows.h>

#include <algorithm>

namespace platform {
namespace {

std::wstring widePath(std::string const &path) {
  std::u16string wide = ansiToWide(path);
  // Each UTF-16 code unit is copied into a wchar_t, which is 16 bits on Windows.
  return std::wstring(wide.begin(), wide.end());
}

// ERROR_DIRECTORY_NOT_SUPPORTED, which older MinGW-w64 headers lack.
constexpr int kDirectoryNotSupported = 336;

int lastError() { return static_cast<int>(::GetLastError()); }

// Both codes mean the path does not exist, which callers treat apart from every other error.
bool missing(int error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

FileRead failed(int error) {
  FileRead read;
  read.outcome = FileRead::Outcome::Failed;
  read.error = error;
  return read;
}

} // namespace

FileRead readWholeFile(std::string const &path, std::size_t limit) {
  std::wstring const name = widePath(path);
  DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    int error = lastError();
    // A missing file or folder yields a default-constructed FileRead; any other error goes through
    // failed().
    return missing(error) ? FileRead{} : failed(error);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    FileRead read;
    read.outcome = FileRead::Outcome::Folder;
    read.error = kDirectoryNotSupported;
    return read;
  }
  // Sharing read, write and delete lets the read go ahead while other programs keep the file open.
  // The file can still vanish after the attribute check, so the missing case is handled again
  // below.
  HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    int error = lastError();
    return missing(error) ? FileRead{} : failed(error);
  }
  FileRead read;
  // A device or pipe name ("\\.\pipe\x", "COM1") would wait for a writer or a line.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    read.outcome = FileRead::Outcome::NotAFile;
    read.kind = "a device or pipe";
    return read;
  }
  // A file longer than limit is cut at limit bytes, not refused.
  char buffer[65536];
  while (read.bytes.size() < limit) {
    DWORD got = 0;
    // Asks only for what the limit still allows. With limit 100000, the first call wants 65536 and
    // the second wants 34464, and then the loop ends. A limit of 0 skips the loop and returns Read
    // with no bytes.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, limit - read.bytes.size()));
    if (!::ReadFile(file, buffer, want, &got, nullptr)) {
      int error = lastError();
      ::CloseHandle(file);
      return failed(error);
    }
    // A successful read of zero bytes means end of file.
    if (got == 0)
      break;
    read.bytes.append(buffer, got);
  }
  ::CloseHandle(file);
  read.outcome = FileRead::Outcome::Read;
  return read;
}

int writeProtection(std::string const &path) {
  std::wstring const name = widePath(path);
  DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    int error = lastError();
    // A path that does not exist reports 0, as not protected.
    return missing(error) ? 0 : error;
  }
  // The read-only attribute is answered without opening the file.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    return ERROR_ACCESS_DENIED;
  // Opened for writing and closed at once, changing nothing: says whether the ACL lets this user
  // write it and whether another program holds it locked.
  HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return lastError();
  ::CloseHandle(file);
  return 0;
}

int replaceWholeFile(std::string const &path, std::function<void(PieceWriter const &)> const &produce) {
  std::wstring const target = widePath(path);
  // The new content is written beside the target, so the final move stays within the same folder.
  std::wstring const temporary = target + L".new";
  // Share mode 0 keeps other programs out of the temporary while it is written; CREATE_ALWAYS
  // overwrites a leftover one.
  HANDLE file =
      ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return lastError();
  int error = 0;
  produce([&](std::string_view piece) {
    // Once a write has failed, every later piece is skipped and the writer returns false.
    while (error == 0 && !piece.empty()) {
      // WriteFile takes a DWORD length, so a piece goes out in chunks of at most 0x40000000 bytes:
      // a 3 GiB piece takes three calls.
      DWORD chunk = piece.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(piece.size());
      DWORD written = 0;
      // A successful write of zero bytes is turned into ERROR_WRITE_FAULT, so the loop cannot spin
      // forever.
      if (!::WriteFile(file, piece.data(), chunk, &written, nullptr))
        error = lastError();
      else if (written == 0)
        error = ERROR_WRITE_FAULT;
      piece.remove_prefix(written);
    }
    return error == 0;
  });
  // Flushing first puts the new content on disk before it takes the target's name.
  if (error == 0 && !::FlushFileBuffers(file))
    error = lastError();
  // A close failure is kept only when no earlier error is recorded, so the first error is the one
  // returned.
  if (!::CloseHandle(file) && error == 0)
    error = lastError();
  if (error == 0) {
    // ReplaceFileW gives the new file the old one's attributes and access rules; a first save has
    // no old file to replace.
    bool done = ::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES
                    ? ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)
                    : ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                     nullptr, nullptr);
    if (!done)
      error = lastError();
  }
  // On any error the temporary is deleted, and the caller gets the Win32 error code.
  if (error != 0)
    ::DeleteFileW(temporary.c_str());
  return error;
}

} // namespace platform
