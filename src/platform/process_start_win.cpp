#include "process_start.h"

#include "codepage.h"

#include <windows.h>

namespace platform {

StartedProgram startDetachedProgram(std::string_view commandLine) {
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::u16string wide = ansiToWide(commandLine);
  if (wide.empty())
    return {};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  if (!::CreateProcessW(nullptr, reinterpret_cast<wchar_t *>(wide.data()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &created))
    return {};
  // Nothing waits for the program or watches it.
  ::CloseHandle(created.hThread);
  ::CloseHandle(created.hProcess);
  return {true, static_cast<long>(created.dwProcessId)};
}

} // namespace platform
