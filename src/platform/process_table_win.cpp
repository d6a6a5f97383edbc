#include "process_table.h"

#include "codepage.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>

namespace platform {
namespace {

unsigned long long asNumber(FILETIME const &time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The process's creation moment; 0 when it may not be opened (system processes, other users).
unsigned long long creationTime(DWORD processId) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process)
    return 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  unsigned long long result = ::GetProcessTimes(process, &created, &exited, &kernel, &user) ? asNumber(created) : 0;
  ::CloseHandle(process);
  return result;
}

// The console host that Windows starts beside a console program shows as its child; it belongs to
// the console, not to what runs in it, and ending it would end the console.
bool isConsoleHost(wchar_t const *exeFile) { return ::lstrcmpiW(exeFile, L"conhost.exe") == 0; }

} // namespace

std::vector<ProcessEntry> readProcessTable() {
  std::vector<ProcessEntry> table;
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return table;
  PROCESSENTRY32W item{};
  item.dwSize = sizeof item;
  for (BOOL more = ::Process32FirstW(snapshot, &item); more; more = ::Process32NextW(snapshot, &item)) {
    if (isConsoleHost(item.szExeFile))
      continue;
    ProcessEntry entry;
    entry.id = static_cast<long>(item.th32ProcessID);
    entry.parentId = static_cast<long>(item.th32ParentProcessID);
    entry.started = creationTime(item.th32ProcessID);
    entry.name = wideToAnsi(reinterpret_cast<char16_t const *>(item.szExeFile));
    table.push_back(std::move(entry));
  }
  ::CloseHandle(snapshot);
  return table;
}

std::chrono::milliseconds ageOf(unsigned long long started) {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  unsigned long long current = asNumber(now);
  // FILETIME counts 100 ns steps.
  return std::chrono::milliseconds(current > started ? (current - started) / 10000 : 0);
}

} // namespace platform
