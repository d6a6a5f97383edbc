#include "browser_handoff.h"

#include "browser_reply.h"
#include "platform/process_start.h"

#include <windows.h>

bool BrowserHandOff::start(std::string const &commandLine) {
  platform::StartedProgram program = platform::startDetachedProgram(commandLine);
  if (program.started)
    started_.insert(program.processId);
  return program.started;
}

bool BrowserHandOff::takeMessage(void *message) {
  auto *msg = static_cast<MSG *>(message);
  if (msg->message != WM_COPYDATA)
    return false;
  // Any program on the desktop can send this message; only a browser started here is listened to.
  DWORD sender = 0;
  ::GetWindowThreadProcessId(reinterpret_cast<HWND>(msg->wParam), &sender);
  if (sender == 0 || started_.count(static_cast<long>(sender)) == 0)
    return false;
  auto const *data = reinterpret_cast<COPYDATASTRUCT const *>(msg->lParam);
  if (data == nullptr)
    return false;
  // The system maps exactly cbData bytes into this process: never read past them.
  std::string reply = ntrip::boundedReply(static_cast<char const *>(data->lpData), data->cbData);
  emit replied(QByteArray::fromStdString(reply));
  return true;
}
