#include "caster_reply.h"

#include <csignal>
#include <cstdio>

namespace platform {

bool sendCasterReply(std::string const &casterPath, std::uintptr_t) {
  // When Rovanta has gone, its end of the pipe is closed: fail the write instead of dying of SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  return std::fwrite(casterPath.data(), 1, casterPath.size(), stdout) == casterPath.size() &&
         std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
}

} // namespace platform
