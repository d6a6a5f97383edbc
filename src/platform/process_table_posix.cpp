#include "process_table.h"

#include "proc_stat.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

std::string readSmallFile(char const *path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {};
  std::string text;
  char buffer[1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

bool isProcessFolder(char const *name) {
  if (*name == '\0')
    return false;
  for (; *name; ++name)
    if (*name < '0' || *name > '9')
      return false;
  return true;
}

} // namespace

std::vector<ProcessEntry> readProcessTable() {
  std::vector<ProcessEntry> table;
  DIR *proc = ::opendir("/proc");
  if (!proc)
    return table;
  while (dirent *item = ::readdir(proc)) {
    if (!isProcessFolder(item->d_name))
      continue;
    std::string path = std::string("/proc/") + item->d_name + "/stat";
    // A process may end between the listing and the read: its line is then empty and skipped.
    std::optional<ProcStat> stat = parseProcStat(readSmallFile(path.c_str()));
    // A zombie has ended; only its parent's wait is missing. Dead ('X') is on its way out.
    if (stat && stat->state != 'Z' && stat->state != 'X')
      table.push_back(std::move(stat->entry));
  }
  ::closedir(proc);
  return table;
}

std::chrono::milliseconds ageOf(unsigned long long started) {
  // /proc's start times count clock ticks since boot, suspend included, as CLOCK_BOOTTIME does.
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  auto startedAt = std::chrono::milliseconds(started * 1000 / static_cast<unsigned long long>(ticksPerSecond));
  auto nowAt = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  auto age = std::chrono::duration_cast<std::chrono::milliseconds>(nowAt - startedAt);
  return std::max(age, std::chrono::milliseconds(0));
}

} // namespace platform
