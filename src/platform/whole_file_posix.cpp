/*
 * Reads and replaces person-kept files on POSIX systems. readWholeFile checks the path with stat
 * before opening and with fstat after, opening non-blocking in between. replaceWholeFile resolves
 * a link, writes through produce into the temporary, copies the old mode, then fsyncs, closes and
 * renames.
 */
#include "whole_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

char const *kindOf(mode_t mode) {
  if (S_ISFIFO(mode))
    return "a FIFO";
  if (S_ISSOCK(mode))
    return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "a device";
  return "a special file";
}

FileRead folder() {
  FileRead read;
  read.outcome = FileRead::Outcome::Folder;
  read.error = EISDIR;
  return read;
}

FileRead failed(int error) {
  FileRead read;
  read.outcome = FileRead::Outcome::Failed;
  read.error = error;
  return read;
}

// write may take fewer bytes than asked, so the loop resumes with the rest. A zero return would
// loop forever, so it becomes EIO in errno, where the caller reads the code.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      if (n == 0)
        errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

} // namespace

FileRead readWholeFile(std::string const &path, std::size_t limit) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // The default FileRead is Missing, so {} reports a first run.
    if (errno == ENOENT)
      return {};
    return failed(errno);
  }
  if (S_ISDIR(st.st_mode))
    return folder();
  if (!S_ISREG(st.st_mode)) {
    FileRead read;
    read.outcome = FileRead::Outcome::NotAFile;
    read.kind = kindOf(st.st_mode);
    return read;
  }
  // Non-blocking all the same: the path may have been swapped for a FIFO since the look.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return errno == ENOENT ? FileRead{} : failed(errno);
  FileRead read;
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    return failed(error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode))
      return folder();
    read.outcome = FileRead::Outcome::NotAFile;
    read.kind = kindOf(st.st_mode);
    return read;
  }
  char buffer[65536];
  // Each read asks for the buffer size or what remains below limit. With a limit of 100, one read
  // asks for 100; npos reads to the end.
  while (read.bytes.size() < limit) {
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - read.bytes.size()));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return failed(error);
    }
    if (n == 0)
      break;
    read.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  read.outcome = FileRead::Outcome::Read;
  return read;
}

int writeProtection(std::string const &path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT ? 0 : errno;
  // Root may write anything; a file that nobody may write was made read-only on purpose.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return EACCES;
  // AT_EACCESS judges with the effective ids, as the open for writing would be judged.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int replaceWholeFile(std::string const &path, std::function<void(PieceWriter const &)> const &produce) {
  std::string target = path;
  // A linked file is updated where it lies, not replaced by a plain file.
  if (struct stat link; ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char *real = ::realpath(path.c_str(), nullptr);
    if (!real)
      return errno;
    target = real;
    std::free(real);
  }
  std::string const temporary = target + ".new";
  // O_NOFOLLOW: a link planted under the temporary name must not send the bytes elsewhere.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0)
    return errno;
  int error = 0;
  produce([&](std::string_view piece) {
    // After the first failure, later pieces are skipped and each call returns false, so produce
    // can stop. errno is captured before another call changes it.
    if (error == 0 && !writeAll(fd, piece))
      error = errno;
    return error == 0;
  });
  // A file whose permissions the user narrowed (or widened) keeps them.
  if (struct stat old; error == 0 && ::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
    error = errno;
  // fsync puts the data on disk before the name moves to it.
  if (error == 0 && ::fsync(fd) != 0)
    error = errno;
  // close may report a delayed write error; only the first error is kept.
  if (::close(fd) != 0 && error == 0)
    error = errno;
  // rename swaps the target in one step, so a reader sees either the old file or the new one.
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
    error = errno;
  if (error != 0)
    ::unlink(temporary.c_str());
  return error;
}

} // namespace platform
