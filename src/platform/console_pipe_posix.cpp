#include "console_pipe.h"

#include "posix_words.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace platform {
namespace {

void closeHandle(NativeHandle &fd) {
  if (fd != kNoHandle)
    ::close(fd);
  fd = kNoHandle;
}

int createPipe(NativeHandle &readEnd, NativeHandle &writeEnd) {
  int fds[2];
  // Both ends close on exec; posix_spawn's dup2 gives the interpreter inheritable copies as 0, 1, 2.
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return errno;
  readEnd = fds[0];
  writeEnd = fds[1];
#ifdef F_SETPIPE_SZ
  // With the default 64 KiB a fast producer waits for every read of the reader, which decodes each
  // chunk before it reads again. Failure (a lower /proc/sys/fs/pipe-max-size) only costs speed.
  ::fcntl(writeEnd, F_SETPIPE_SZ, static_cast<int>(kPipeSize));
#endif
  return 0;
}

// The program's ends must not leak into the interpreter or anything it starts (adb's server
// would otherwise keep the pipes open after the interpreter has gone).
int setCloseOnExec(NativeHandle fd) {
  if (fd == kNoHandle)
    return EBADF;
  return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 ? 0 : errno;
}

// The writer waits for room with poll() so that shutdown can stop it; the interpreter's end stays
// blocking, as programs expect of their standard input.
int setNonBlocking(NativeHandle fd) {
  if (fd == kNoHandle)
    return EBADF;
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 ? 0 : errno;
}

void step(std::vector<SystemError> &errors, char const *name, int code) {
  if (code != 0)
    errors.push_back({name, code});
}

} // namespace

std::vector<SystemError> createConsolePipes(ConsolePipes &p) {
  // A write to an interpreter that has gone must fail with EPIPE, not end the program.
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<SystemError> errors;
  step(errors, "InputPipe CreatePipe", createPipe(p.stdinRead, p.stdinWrite));
  int stdinFlags = setCloseOnExec(p.stdinWrite);
  step(errors, "Stdin SetHandleInformation", stdinFlags ? stdinFlags : setNonBlocking(p.stdinWrite));
  step(errors, "OutputPipe CreatePipe", createPipe(p.stdoutRead, p.stdoutWrite));
  step(errors, "Stdout SetHandleInformation", setCloseOnExec(p.stdoutRead));
  step(errors, "ErrorPipe CreatePipe", createPipe(p.stderrRead, p.stderrWrite));
  step(errors, "Stderr SetHandleInformation", setCloseOnExec(p.stderrRead));
  return errors;
}

std::string interpreterCommandLine() {
  char const *comspec = std::getenv("COMSPEC");
  return comspec ? comspec : "/bin/sh";
}

InterpreterStart startInterpreter(ConsolePipes const &p, ProcessInfo &info) {
  using Outcome = InterpreterStart::Outcome;
  info = {};
  std::vector<std::string> words = splitCommandLine(interpreterCommandLine());
  if (words.empty())
    return {Outcome::NoInterpreter};
  if (p.stdinRead == kNoHandle || p.stdoutWrite == kNoHandle || p.stderrWrite == kNoHandle)
    return {Outcome::Failed, EBADF};
  std::vector<char *> argv;
  for (auto &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, p.stdinRead, 0);
  posix_spawn_file_actions_adddup2(&actions, p.stdoutWrite, 1);
  posix_spawn_file_actions_adddup2(&actions, p.stderrWrite, 2);
  // A session of its own: no controlling terminal, so nothing in the console can read or signal
  // the terminal the program was started from. The child gets SIGPIPE back at its default, and
  // the signals a stop sends too: started in the background of a script, the program inherits
  // SIGINT and SIGQUIT ignored, and a command would then outlive the first step of its stop.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM})
    sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return {Outcome::Failed, rc};
  info.process = pid;
  info.processId = pid;
  return {Outcome::Started};
}

void closeInterpreterEnds(ConsolePipes &p) {
  closeHandle(p.stdinRead);
  closeHandle(p.stdoutWrite);
  closeHandle(p.stderrWrite);
}

void closeProgramEnds(ConsolePipes &p) {
  closeHandle(p.stdinWrite);
  closeHandle(p.stdoutRead);
  closeHandle(p.stderrRead);
}

void closeProcessHandles(ProcessInfo &info) {
  // Until now an ended interpreter stayed a zombie, so that its id (and its session's) could not
  // name another process. One that still runs is left to init once this program has gone.
  if (info.processId > 0)
    ::waitpid(static_cast<pid_t>(info.processId), nullptr, WNOHANG);
  info = {};
}

int pipeWriteLine(NativeHandle pipe, std::string_view text, std::atomic<bool> const &stop) {
  if (pipe == kNoHandle)
    return EBADF;
  std::string line(text);
  line += kLineEnd;
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(pipe, line.data() + done, line.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN)
      return errno;
    // The interpreter is not reading: wait for room, looking at `stop` now and then.
    if (stop.load())
      return ECANCELED;
    pollfd pfd{pipe, POLLOUT, 0};
    ::poll(&pfd, 1, 50);
  }
  return 0;
}

std::string pipeReadAvailable(NativeHandle pipe, std::size_t cap) {
  if (pipe == kNoHandle)
    return {};
  int waiting = 0;
  if (::ioctl(pipe, FIONREAD, &waiting) != 0 || waiting <= 0)
    return {};
  std::string chunk(std::min<std::size_t>(static_cast<std::size_t>(waiting), cap), '\0');
  ssize_t n;
  do
    n = ::read(pipe, chunk.data(), chunk.size());
  while (n < 0 && errno == EINTR);
  chunk.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return chunk;
}

} // namespace platform
