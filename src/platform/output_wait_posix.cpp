#include "output_wait.h"

#include "command_control.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// Without a pidfd the interpreter's end is looked for this often.
constexpr int kEndLookMs = 500;

} // namespace

OutputWait::OutputWait(NativeHandle stdoutRead, NativeHandle stderrRead, ProcessInfo const &interpreter)
    : interpreter_(interpreter), pipes_{stdoutRead, stderrRead} {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
#ifdef SYS_pidfd_open
  // The interpreter is never reaped while this program runs, so its id cannot name another process.
  if (interpreter.processId > 0)
    processFd_ = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(interpreter.processId), 0));
  if (processFd_ >= 0)
    ::fcntl(processFd_, F_SETFD, FD_CLOEXEC);
#endif
}

OutputWait::~OutputWait() {
  for (int fd : {wakeRead_, wakeWrite_, processFd_})
    if (fd >= 0)
      ::close(fd);
}

std::string OutputWait::read(int index, std::size_t cap) { return pipeReadAvailable(pipes_[index], cap); }

OutputWait::Event OutputWait::wait() {
  pollfd fds[4];
  int pipeAt[2] = {-1, -1};
  nfds_t count = 0;
  for (int i = 0; i < 2; ++i)
    if (pipeOpen_[i] && pipes_[i] != kNoHandle) {
      pipeAt[i] = static_cast<int>(count);
      fds[count++] = {pipes_[i], POLLIN, 0};
    }
  int const wakeAt = wakeRead_ >= 0 ? static_cast<int>(count) : -1;
  if (wakeAt >= 0)
    fds[count++] = {wakeRead_, POLLIN, 0};
  int const processAt = !ended_ && processFd_ >= 0 ? static_cast<int>(count) : -1;
  if (processAt >= 0)
    fds[count++] = {processFd_, POLLIN, 0};
  // Without a pidfd (or a self-pipe) the end and the wake-ups are only seen by looking now and then.
  int const timeout = (!ended_ && processFd_ < 0) || wakeAt < 0 ? kEndLookMs : -1;
  int ready;
  do
    ready = ::poll(fds, count, timeout);
  while (ready < 0 && errno == EINTR);

  if (!ended_ && (processAt >= 0 ? (fds[processAt].revents != 0) : interpreterEnded(interpreter_))) {
    ended_ = true;
    return Event::InterpreterEnded;
  }
  bool output = false;
  for (int i = 0; i < 2; ++i) {
    if (pipeAt[i] < 0)
      continue;
    short const events = fds[pipeAt[i]].revents;
    if (events & POLLIN)
      output = true;
    // Every writer has gone and nothing is left: the pipe would report that at every poll.
    if ((events & (POLLHUP | POLLERR | POLLNVAL)) && !(events & POLLIN))
      pipeOpen_[i] = false;
  }
  if (wakeAt >= 0 && fds[wakeAt].revents != 0) {
    char drain[64];
    while (::read(wakeRead_, drain, sizeof drain) > 0) {
    }
  }
  return output ? Event::Output : Event::Woken;
}

void OutputWait::wake() {
  if (wakeWrite_ < 0)
    return;
  char const one = 1;
  // A full self-pipe already holds a wake-up.
  while (::write(wakeWrite_, &one, 1) < 0 && errno == EINTR) {
  }
}

} // namespace platform
