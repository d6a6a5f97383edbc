#include "command_control.h"

#include "proc_stat.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// Whether `process` still runs as the process that was looked at: its id may have been handed to
// another process since.
bool stillRunning(ProcessEntry const &process) {
  std::string path = "/proc/" + std::to_string(process.id) + "/stat";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  char buffer[1024];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0)
    return false;
  std::optional<ProcStat> stat = parseProcStat(std::string_view(buffer, static_cast<std::size_t>(n)));
  return stat && sameProcess(stat->entry, process);
}

} // namespace

bool interpreterEnded(ProcessInfo const &interpreter) {
  pid_t pid = static_cast<pid_t>(interpreter.processId);
  if (pid <= 0)
    return true;
  siginfo_t info{};
  // WNOWAIT: look without reaping, so that the id stays the interpreter's.
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    if (errno != EINTR)
      return errno == ECHILD; // reaped by someone else, or never ours
  return info.si_pid == pid;
}

namespace {

// The processes of the interpreter's session, the interpreter left out.
std::vector<ProcessEntry> sessionMembers(long session) {
  std::vector<ProcessEntry> members;
  for (ProcessEntry const &entry : readProcessTable())
    if (entry.sessionId == session && entry.id != session)
      members.push_back(entry);
  return members;
}

// Waits up to `time` for `done`, looking every few milliseconds.
template <typename Done> bool waitFor(std::chrono::milliseconds time, Done done) {
  auto const end = std::chrono::steady_clock::now() + time;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    ::usleep(5000);
  }
  return true;
}

} // namespace

void endInterpreterSession(ProcessInfo const &interpreter, std::chrono::milliseconds grace) {
  long const session = interpreter.processId;
  // 0, -1 and 1 would reach a whole group, every process, or init.
  if (session <= 1)
    return;
  waitFor(grace, [&] { return interpreterEnded(interpreter); });
  // The interpreter leads its session and its process group, and is not reaped before this: the
  // ids name nothing else. Its commands share its group; the session holds any that made groups
  // of their own.
  pid_t const group = static_cast<pid_t>(session);
  for (int signal : {SIGHUP, SIGCONT}) {
    ::kill(-group, signal);
    for (ProcessEntry const &member : sessionMembers(session))
      if (stillRunning(member))
        ::kill(static_cast<pid_t>(member.id), signal);
  }
  if (waitFor(grace, [&] { return interpreterEnded(interpreter) && sessionMembers(session).empty(); }))
    return;
  ::kill(-group, SIGKILL);
  for (ProcessEntry const &member : sessionMembers(session))
    if (stillRunning(member))
      ::kill(static_cast<pid_t>(member.id), SIGKILL);
}

void CommandStop::signalAll(std::vector<ProcessEntry> const &processes, Phase phase) {
  for (ProcessEntry const &process : processes) {
    // 0, -1 and 1 would reach a whole group, every process, or init.
    if (process.id <= 1 || process.id == interpreter_.processId || !stillRunning(process))
      continue;
    pid_t pid = static_cast<pid_t>(process.id);
    switch (phase) {
    case Phase::Interrupt:
      ::kill(pid, SIGINT);
      break;
    case Phase::Terminate:
      ::kill(pid, SIGTERM);
      // A stopped process acts on SIGTERM only once it runs again.
      ::kill(pid, SIGCONT);
      break;
    case Phase::Kill:
      ::kill(pid, SIGKILL);
      break;
    }
  }
}

} // namespace platform
