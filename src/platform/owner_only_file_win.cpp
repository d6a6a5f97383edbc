#include "owner_only_file.h"

#include "codepage.h"
#include "file_helpers_win.h"

#include <windows.h>

namespace platform {
namespace {

int lastError() { return static_cast<int>(::GetLastError()); }

} // namespace

int writeOwnerOnlyFile(std::string const &path, std::string_view data) {
  OwnerOnlySecurity security;
  if (int err = security.init())
    return err;

  // The descriptor applies only to a file that is created: an existing file would keep its own.
  // So the old file goes first, and CREATE_NEW refuses one that someone slips in meanwhile.
  std::u16string widePath = ansiToWide(path);
  auto const *name = reinterpret_cast<wchar_t const *>(widePath.c_str());
  if (!::DeleteFileW(name) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
    return lastError();
  HANDLE file =
      ::CreateFileW(name, GENERIC_WRITE, 0, security.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return lastError();
  int err = writeAll(file, data);
  if (!::CloseHandle(file) && err == 0)
    err = lastError();
  return err;
}

} // namespace platform
