/*
 * Reads the folder's owner, group and DACL, duplicates the process token as an impersonation token
 * and asks AccessCheck whether it grants the right to add a file; every failed step answers false.
 */
#include "folder_access.h"

#include <windows.h>

#include <vector>

namespace platform {

bool canCreateFilesIn(std::u16string const &folder) {
  auto const *name = reinterpret_cast<wchar_t const *>(folder.c_str());
  SECURITY_INFORMATION const parts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  ::GetFileSecurityW(name, parts, nullptr, 0, &size);
  // The size query fails when the name cannot be read, and it leaves size at zero.
  if (size == 0)
    return false;
  std::vector<char> descriptor(size);
  if (!::GetFileSecurityW(name, parts, descriptor.data(), size, &size))
    return false;
  // AccessCheck wants an impersonation token; the process's own is a primary one.
  HANDLE process = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process))
    return false;
  HANDLE token = nullptr;
  bool duplicated = ::DuplicateToken(process, SecurityImpersonation, &token);
  ::CloseHandle(process);
  if (!duplicated)
    return false;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  // FILE_ADD_FILE is the right to create a file in a directory; it has no generic bits, so mapping
  // leaves it unchanged.
  DWORD wanted = FILE_ADD_FILE;
  ::MapGenericMask(&wanted, &mapping);
  PRIVILEGE_SET privileges;
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  bool checked =
      ::AccessCheck(descriptor.data(), token, wanted, &mapping, &privileges, &privilegesSize, &granted, &allowed);
  ::CloseHandle(token);
  return checked && allowed;
}

} // namespace platform
