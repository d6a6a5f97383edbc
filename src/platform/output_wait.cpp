/*
 * Lets the reader see, without waiting, that the interpreter ended, once.
 */
#include "output_wait.h"

#include "command_control.h"

namespace platform {

bool OutputWait::endedNow() {
  if (ended_ || !interpreterEnded(interpreter_))
    return false;
  ended_ = true;
  return true;
}

} // namespace platform
