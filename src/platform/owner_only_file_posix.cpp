#include "owner_only_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int writeOwnerOnlyFile(std::string const &path, std::string_view data) {
  // O_NOFOLLOW: a link planted under the script's name must not redirect the secret elsewhere.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return errno;
  // An existing file keeps its mode on open; narrow it before the secret goes in.
  if (::fchmod(fd, 0600) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return err;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 ? 0 : errno;
}

} // namespace platform
