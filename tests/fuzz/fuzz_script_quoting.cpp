// A value quoted for the start script comes back exactly as typed when a real sh reads it.
#include "ntrip/start_script.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What `sh -c "printf %s '<quoted>'"` prints.
std::string throughShell(std::string const &quoted) {
  std::string script = "printf %s '" + quoted + "'";
  int out[2];
  if (pipe(out) != 0)
    std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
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
  if (throughShell(ntrip::shellQuoteEscaped(value)) != value)
    std::abort();
  return 0;
}
