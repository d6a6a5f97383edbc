// Starting outside programs and forgetting them (launcher, source-table browser).
#include "process_start.h"
#include "test_support.h"

#include <doctest.h>

#include <windows.h>

using namespace platform;

namespace {

// Polls every 20 ms until the file exists or timeoutMs has passed. The detached child is not
// waited for, so its mark appears some time after the start call returns.
bool appears(std::wstring const &path, DWORD timeoutMs) {
  ULONGLONG end = ::GetTickCount64() + timeoutMs;
  while (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (::GetTickCount64() >= end)
      return false;
    ::Sleep(20);
  }
  return true;
}

} // namespace

TEST_CASE("a program is started with its arguments, once per start") {
  std::wstring marks[] = {test::tempPath(L"mark-1"), test::tempPath(L"mark-2")};
  long ids[2] = {};
  for (int i = 0; i < 2; ++i) {
    ::DeleteFileW(marks[i].c_str());
    StartedProgram started =
        startDetachedProgram(test::narrow(L"\"" + test::probePath() + L"\" mark \"" + marks[i] + L"\""));
    CHECK(started.started);
    ids[i] = started.processId;
  }
  CHECK(ids[0] != 0);
  // Different ids show that each call started its own process.
  CHECK(ids[0] != ids[1]);
  for (auto const &mark : marks) {
    CHECK(appears(mark, 10000));
    ::DeleteFileW(mark.c_str());
  }
}

TEST_CASE("nothing starts from an empty or unusable command line") {
  // An empty line, a bare name that cannot be found, an unquoted path with blanks into a folder
  // that does not exist, and a bare name without extension. Each one must give started false and
  // process id 0.
  char const *lines[] = {
      "",
      "rovanta-no-such-program-7",
      "C:\\rovanta\\no such folder\\srctblbrows.exe h:2101",
      "srctblbrows h:2101",
  };
  for (char const *line : lines) {
    INFO(std::string(line));
    StartedProgram started = startDetachedProgram(line);
    CHECK_FALSE(started.started);
    CHECK(started.processId == 0);
  }
}
