// A stand-in interpreter for the console tests, started through COMSPEC.
//   console_probe report      prints how it was started (start-up flags, show-window value, the
//                             kinds of its standard handles, how many processes share its
//                             console), then copies its input to its output byte for byte until
//                             end of input
//   console_probe mark FILE   creates FILE and ends (shows that a detached start ran, with arguments)
//   console_probe sleep       waits for ever (a command that never ends by itself)
//   console_probe tree        starts "console_probe sleep", then waits for ever (a command with a
//                             child of its own)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

char const *kindOf(DWORD std) {
  switch (::GetFileType(::GetStdHandle(std))) {
  case FILE_TYPE_PIPE:
    return "pipe";
  case FILE_TYPE_CHAR:
    return "char";
  case FILE_TYPE_DISK:
    return "disk";
  default:
    return "none";
  }
}

void writeOut(char const *data, DWORD size) {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(out, data, size, &written, nullptr))
      return;
    data += written;
    size -= written;
  }
}

int report() {
  STARTUPINFOW startup{};
  ::GetStartupInfoW(&startup);
  DWORD consoleProcesses[8];
  char line[256];
  int length = std::snprintf(line, sizeof line, "flags=%lx show=%u stdin=%s stdout=%s stderr=%s console=%lu\n",
                             static_cast<unsigned long>(startup.dwFlags), startup.wShowWindow, kindOf(STD_INPUT_HANDLE),
                             kindOf(STD_OUTPUT_HANDLE), kindOf(STD_ERROR_HANDLE),
                             static_cast<unsigned long>(::GetConsoleProcessList(consoleProcesses, 8)));
  writeOut(line, static_cast<DWORD>(length));
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0)
    writeOut(buffer, got);
  return 0;
}

int mark(char const *path) {
  HANDLE file = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return 1;
  ::CloseHandle(file);
  return 0;
}

int sleepForEver() {
  ::Sleep(INFINITE);
  return 0;
}

// Starts this program again with `arguments`; the copy is not waited for.
bool startCopy(wchar_t const *arguments) {
  wchar_t self[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH)
    return false;
  std::wstring commandLine = L"\"" + std::wstring(self, length) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created))
    return false;
  ::CloseHandle(created.hThread);
  ::CloseHandle(created.hProcess);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "report") == 0)
    return report();
  if (argc == 3 && std::strcmp(argv[1], "mark") == 0)
    return mark(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "sleep") == 0)
    return sleepForEver();
  if (argc == 2 && std::strcmp(argv[1], "tree") == 0)
    return startCopy(L"sleep") ? sleepForEver() : 1;
  return 2;
}
