// The pane's spill file: what is written reads back through its views, and the file is gone once
// it is closed.
#include "spill_file.h"
#include "test_support.h"

#include <doctest.h>

#include <windows.h>

#include <string>

using namespace platform;

namespace {

// The rovanta-pane files in the temporary folder.
int spillFilesPresent() {
  wchar_t folder[MAX_PATH];
  DWORD length = ::GetTempPathW(MAX_PATH, folder);
  std::wstring pattern =
      std::wstring(folder, length) + L"rovanta-pane-" + std::to_wstring(::GetCurrentProcessId()) + L"-*";
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return 0;
  int count = 1;
  while (::FindNextFileW(search, &found))
    ++count;
  ::FindClose(search);
  return count;
}

} // namespace

TEST_CASE("spill file: pieces read back through their views, also after the file closed") {
  SpillFile file;
  REQUIRE(file.open() == 0);
  CHECK(spillFilesPresent() == 1);
  // Pieces that are not aligned to the system's allocation granularity.
  std::string first(100000, 'a'), second(70001, 'b');
  second.front() = 'X';
  std::shared_ptr<SpillView const> one, two;
  REQUIRE(file.append(first, one) == 0);
  REQUIRE(file.append(second, two) == 0);
  CHECK(one->bytes() == first);
  CHECK(two->bytes() == second);
  // Out of the working set and back from the file when read again.
  one->release();
  CHECK(one->bytes() == first);
  file.close();
  CHECK(two->bytes() == second);
  one.reset();
  two.reset();
  CHECK(spillFilesPresent() == 0);
}

TEST_CASE("spill file: a folder that does not exist is refused with the system's code") {
  test::ScopedEnvironment tmp(L"TMP", L"C:\\no-such-folder-rovanta\\");
  test::ScopedEnvironment temp(L"TEMP", L"C:\\no-such-folder-rovanta\\");
  SpillFile file;
  CHECK(file.open() == ERROR_PATH_NOT_FOUND);
  CHECK_FALSE(file.isOpen());
}
