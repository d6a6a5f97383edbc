#include "process_start.h"

#include "posix_words.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

namespace platform {

std::vector<std::string> splitCommandLine(std::string_view commandLine) {
  std::string line(commandLine);
  wordexp_t words{};
  // WRDE_NOCMD: a $(...) or `...` in a stored command line must not run anything.
  if (::wordexp(line.c_str(), &words, WRDE_NOCMD) != 0)
    return {};
  std::vector<std::string> result(words.we_wordv, words.we_wordv + words.we_wordc);
  ::wordfree(&words);
  return result;
}

StartedProgram startDetachedProgram(std::string_view commandLine) {
  std::vector<std::string> words = splitCommandLine(commandLine);
  if (words.empty())
    return {};
  std::vector<char *> argv;
  for (auto &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  // Report pipe: the grandchild writes its pid, then, if exec fails, the errno. Close-on-exec
  // means a successful exec leaves only the pid for the parent to read.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    return {};
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return {};
  }
  if (child == 0) {
    // Double fork: the program is adopted by init, so nobody has to reap it and it outlives us.
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      pid_t self = ::getpid();
      (void)!::write(report[1], &self, sizeof self);
      ::execvp(argv[0], argv.data());
      int err = errno;
      (void)!::write(report[1], &err, sizeof err);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  pid_t pid = 0;
  int execError = 0;
  ssize_t gotPid = ::read(report[0], &pid, sizeof pid);
  ssize_t gotError = ::read(report[0], &execError, sizeof execError);
  ::close(report[0]);
  if (gotPid != sizeof pid || gotError > 0)
    return {};
  return {true, static_cast<long>(pid)};
}

} // namespace platform
