#include "command_control.h"

#include <windows.h>

namespace platform {
namespace {

// The exit code a console program gets when Ctrl+C ends it; cmd.exe reads it as an interruption.
constexpr UINT kControlCExit = 0xC000013A;

unsigned long long asNumber(FILETIME const &time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

bool interpreterEnded(ProcessInfo const &interpreter) {
  return interpreter.process == kNoHandle || ::WaitForSingleObject(interpreter.process, 0) == WAIT_OBJECT_0;
}

void endInterpreterSession(ProcessInfo const &interpreter, std::chrono::milliseconds grace) {
  if (interpreter.process != kNoHandle)
    ::WaitForSingleObject(interpreter.process, static_cast<DWORD>(grace.count()));
  if (interpreter.job != kNoHandle) {
    ::TerminateJobObject(interpreter.job, kControlCExit);
    // The job ends its processes on its own time; a moment lets them go before the caller goes on.
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    ULONGLONG const end = ::GetTickCount64() + static_cast<ULONGLONG>(grace.count());
    while (::QueryInformationJobObject(interpreter.job, JobObjectBasicAccountingInformation, &accounting,
                                       sizeof accounting, nullptr) &&
           accounting.ActiveProcesses > 0 && ::GetTickCount64() < end)
      ::Sleep(5);
  } else if (interpreter.process != kNoHandle && !interpreterEnded(interpreter)) {
    ::TerminateProcess(interpreter.process, kControlCExit);
  }
}

// Windows has no interruption to send to a process of another console: every phase ends the
// processes outright; the later phases catch those that appeared or outlived the first.
void CommandStop::signalAll(std::vector<ProcessEntry> const &processes, Phase) {
  for (ProcessEntry const &process : processes) {
    if (process.id == interpreter_.processId)
      continue;
    HANDLE handle =
        ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process.id));
    if (!handle)
      continue;
    // The id may have been handed to another process since the look.
    FILETIME created{}, exited{}, kernel{}, user{};
    if (::GetProcessTimes(handle, &created, &exited, &kernel, &user) && asNumber(created) == process.started)
      ::TerminateProcess(handle, kControlCExit);
    ::CloseHandle(handle);
  }
}

} // namespace platform
