// A value quoted for the start script comes back exactly as typed when a real sh reads it.
#include "platform/interpreter_words.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The device's kind of shell when it is installed, the system's otherwise.
char const *const kShell = access("/bin/busybox", X_OK) == 0 ? "/bin/busybox" : "/bin/sh";

// What `sh -c "printf %s '<quoted>'"` prints.
std::string throughShell(std::string const &quoted) {
  std::string script = "printf %s '" + quoted + "'";
  int out[2];
  if (pipe(out) != 0)
    std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char const *argv[] = {kShell, "sh", "-c", script.c_str(), nullptr};
  char const **args = std::string_view(kShell).ends_with("busybox") ? argv : argv + 1;
  pid_t pid = 0;
  // posix_spawn rather than fork: the fuzzer's address space is large.
  if (posix_spawn(&pid, kShell, &actions, nullptr, const_cast<char **>(args), environ) != 0)
    std::abort();
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string printed;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    printed.append(buffer, std::size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return printed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  // Command-line arguments cannot carry zero bytes; everything else may be typed into a field.
  std::string value;
  for (std::size_t i = 0; i < size && i < 200; ++i)
    if (data[i] != 0)
      value += char(data[i]);
  if (throughShell(platform::quotedInside(value, platform::Quoting::Sh)) != value)
    std::abort();
  return 0;
}
